/*
 * Edits one province and lists all of them. The card binds each edit to a column of the
 * AX_PROVINCIAS row selected by ID. The list reads the whole table without parameters, so it needs
 * no filter combos, and it opens the card for a single row.
 */
#include "frame/admin/CP_Provincias.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion_Ficha.h"
#include "frame/forms/WzControles.h"

TfrmCP_Provincias::TfrmCP_Provincias(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Provincias"));
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM AX_PROVINCIAS WHERE ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("AX_PROVINCIAS_AutoInc");
  PanelTienda->hide();
  auto* l = new QFormLayout(Cuerpo());
  // Each edit is bound to its column through dsDatos when it is created, so nothing is copied by
  // hand between the controls and the record.
  auto edit = [this](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, QString::fromLatin1(campo));
  };
  txtProvincia = edit("txtProvincia", "PVN_PROVINCIA");
  txtPais = edit("txtPais", "PVN_PAIS");
  txtCP = edit("txtCP", "PVN_CP");
  txtPrefijo = edit("txtPrefijo", "PVN_PREFIJO");
  l->addRow(_("Provincia"), txtProvincia);
  l->addRow(_("País"), txtPais);
  l->addRow(_("Código Postal"), txtCP);
  l->addRow(_("Prefijo telefónico"), txtPrefijo);
}

TfrmCP_Provincias_Gestion::TfrmCP_Provincias_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Gestión de Provincias"));
  cdsDatos->SetCommandText(
      QStringLiteral("select ID, PVN_CP, PVN_PAIS, PVN_PREFIJO, PVN_PROVINCIA from AX_PROVINCIAS"));
  ClaseFicha = TfrmFicha::Apertura<TfrmCP_Provincias>();
  CampoDescripcion = QStringLiteral("PVN_PROVINCIA");
}

// The query is opened here, ahead of the inherited set-up, because captions and visibility can
// only be set on fields that exist.
void TfrmCP_Provincias_Gestion::FormCreate() {
  cdsDatos->Open();
  cdsDatos->FieldByName(QStringLiteral("ID"))->SetVisible(false);
  cdsDatos->FieldByName(QStringLiteral("PVN_PROVINCIA"))->SetDisplayLabel(_("Provincia"));
  cdsDatos->FieldByName(QStringLiteral("PVN_CP"))->SetDisplayLabel(_("Código Postal"));
  cdsDatos->FieldByName(QStringLiteral("PVN_PAIS"))->SetDisplayLabel(_("País"));
  cdsDatos->FieldByName(QStringLiteral("PVN_PREFIJO"))->SetDisplayLabel(_("Prefijo"));
  TfrmGestion::FormCreate();
  Panel1->hide();
  cmbOptica->hide();
}
