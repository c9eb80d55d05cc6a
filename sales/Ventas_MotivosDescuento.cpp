#include "sales/Ventas_MotivosDescuento.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "platform/Errores.h"

TfrmVentas_MotivosDescuento::TfrmVentas_MotivosDescuento(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmVentas_MotivosDescuento"));
  setWindowTitle(_("Motivos de Descuento"));
  TituloFicha = _("Motivos de Descuento");
  // The whole list is the card's one "record": it is opened with the key 1.
  cdsDatos->SetCommandText(
      QStringLiteral("SELECT * FROM AX_MOTIVO_DESCUENTO WHERE MDE_OCULTO = 0 AND :ID = 1 ORDER BY MDE_MOTIVO"));
  spGeneraID.StoredProcName = QStringLiteral("AX_MOTIVO_DESCUENTO_AutoInc");
  for (QToolButton* b : {btnNou, btnBorrar, btnPrimer, btnAnterior, btnSeguent, btnUltim}) b->hide();
  auto* l = new QVBoxLayout(Cuerpo());
  auto* botones = new QHBoxLayout();
  btnAnadirSerie = new QPushButton(_("Añadir nueva Serie"), Cuerpo());
  btnAnadirSerie->setObjectName(QStringLiteral("btnAnadirSerie"));
  btnEliminarSerie = new QPushButton(_("Eliminar Serie seleccionada"), Cuerpo());
  btnEliminarSerie->setObjectName(QStringLiteral("btnEliminarSerie"));
  botones->addWidget(btnAnadirSerie);
  botones->addWidget(btnEliminarSerie);
  botones->addStretch();
  l->addLayout(botones);
  grdMotivos = new TGridDatos(Cuerpo());
  grdMotivos->setObjectName(QStringLiteral("grdMotivos"));
  grdMotivos->SetEditable(true);
  grdMotivos->SetDataSet(cdsDatos);
  l->addWidget(grdMotivos);
  connect(btnAnadirSerie, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { AnadirSerie(); }); });
  connect(btnEliminarSerie, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { EliminarSerie(); }); });
  cdsDatos->AfterOpen = [this, base = cdsDatos->AfterOpen](TClientDataSet& ds) {
    if (base) base(ds);
    for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i)->SetVisible(false);
    TField* m = ds.FieldByName(QStringLiteral("MDE_MOTIVO"));
    m->SetVisible(true);
    m->SetDisplayLabel(_("Motivo de Descuento"));
    grdMotivos->ModeloDatos()->ReloadColumns();
  };
  resize(380, 420);
}

TfrmVentas_MotivosDescuento* TfrmVentas_MotivosDescuento::CreateLista(QWidget* owner, TAlGuardar alGuardar) {
  return TfrmFicha::CreateConIdAlGuardar<TfrmVentas_MotivosDescuento>(owner, 1, std::move(alGuardar), nullptr);
}

void TfrmVentas_MotivosDescuento::AnadirSerie() {
  if (!Derechos.Alta && !Derechos.Modificar) return;
  grdMotivos->AnadirFila();  // key and MDE_OCULTO from the card's new-row defaults
}

void TfrmVentas_MotivosDescuento::EliminarSerie() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty() || !Derechos.Eliminar) return;
  if (cdsDatos->FieldByName(QStringLiteral("MDE_ID"))->IsNull()) return;
  if (!Confirmar(_("¿ Desea eliminar esta Ficha ?"))) return;
  if (cdsDatos->State() == TDataSetState::dsInsert) {
    cdsDatos->Cancel();
    return;
  }
  if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
  cdsDatos->FieldByName(QStringLiteral("MDE_OCULTO"))->SetValue(1);
  if (Guardar(false)) CerrarConfirmando(false, false);
}
