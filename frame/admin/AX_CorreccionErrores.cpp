/*
 * Runs the server's integrity check in one transaction and shows the corrections in an in-memory
 * dataset grouped by table. The button leads to btnCorregirErroresClick, which calls Comprobar
 * until one run succeeds and from then on only reports the stored count. Comprobar first collects
 * all rows, then commits, and only then replaces the list, so a failure in the database leaves the
 * previous rows in place. A listed row carries its table and row numbers, which bnVisualizarClick
 * passes to VisualizarHistorico.
 */
#include "frame/admin/AX_CorreccionErrores.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/admin/Historico.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"

namespace {
// Meant for plain identifiers and SQL; the texts shown to the user go through _() instead.
QString S(const char* c) { return QString::fromLatin1(c); }
}  // namespace

// Sets up the fields, then the two extra buttons. The fields must all be added before
// CreateDataSet, and the names match those that Comprobar fills in.
TfrmAX_CorreccionErrores::TfrmAX_CorreccionErrores(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmAX_CorreccionErrores"));
  setWindowTitle(_("Corrección de Errores y Validación de la Integridad de la Base de Datos"));
  // The rows are the corrections of the last run, kept in memory: nothing is read on opening.
  cdsDatos->AddField(S("NUM"), TFieldType::ftInteger);
  cdsDatos->AddField(S("LTA_DESCRIPCIO"), TFieldType::ftString, 50);
  cdsDatos->AddField(S("DESCRIPCION"), TFieldType::ftString, 250);
  // Row numbers are 64-bit, as bnVisualizarClick reads them into a qint64; the table number is a
  // plain integer.
  cdsDatos->AddField(S("FILA_ID"), TFieldType::ftLargeint);
  cdsDatos->AddField(S("TABLA_ID"), TFieldType::ftInteger);
  cdsDatos->CreateDataSet();
  cdsDatos->FieldByName(S("NUM"))->SetVisible(false);
  // Hidden but still needed: bnVisualizarClick reads it to know which table the row belongs to.
  cdsDatos->FieldByName(S("TABLA_ID"))->SetVisible(false);
  cdsDatos->FieldByName(S("LTA_DESCRIPCIO"))->SetDisplayLabel(_("Tabla"));
  cdsDatos->FieldByName(S("DESCRIPCION"))->SetDisplayLabel(_("Descripción"));
  cdsDatos->FieldByName(S("FILA_ID"))->SetDisplayLabel(_("Código"));

  // The cast is unchecked and relies on the base window giving ToolBar1 a box layout.
  auto* barra = static_cast<QBoxLayout*>(ToolBar1->layout());
  auto boton = [&](const char* nombre, const QString& texto, const QString& hint, QStyle::StandardPixmap icono) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setToolTip(hint);
    b->setIcon(style()->standardIcon(icono));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    // Each button goes to the front, so the one created last, btnCorregirErrores, stands first.
    barra->insertWidget(0, b);
    return b;
  };
  bnVisualizar = boton("bnVisualizar", _("Visualizar Ficha"), _("Visualizar Ficha"), QStyle::SP_FileDialogContentsView);
  btnCorregirErrores = boton("btnCorregirErrores", _("Buscar y Corregir Errores en la Base de Datos"),
                             _("Esta Opción puede tardar bastantes minutos en ejecutarse."), QStyle::SP_BrowserReload);
  // Comprobar throws EDatabaseError, and a Qt slot must not let an exception escape into the event
  // loop, so the handlers run inside EjecutarProtegido.
  connect(btnCorregirErrores, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnCorregirErroresClick(); }); });
  connect(bnVisualizar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { bnVisualizarClick(); }); });
}

// The base method goes first; afterwards what does not apply to this list is hidden, both as
// buttons and as menu entries, so that neither way stays open.
void TfrmAX_CorreccionErrores::FormCreate() {
  TfrmGestion::FormCreate();
  // Exit and print only: the rows are not records of their own.
  for (QToolButton* b : {btnAlta, btnEditar, btnEliminar, btnExcel, btnSeleccionar}) b->hide();
  for (QAction* a : {mnuInsertar, mnuEditar, mnuEliminar, mnuSeleccionar}) a->setVisible(false);
  cmbOptica->hide();
  gridResultats->Agrupar({S("LTA_DESCRIPCIO")});
  // The list starts empty, so there is no card to show; the connection below follows the row count
  // at each change of the dataset.
  bnVisualizar->setEnabled(false);
  connect(cdsDatos, &TClientDataSet::DataSetChanged, this, [this] {
    bnVisualizar->setEnabled(cdsDatos->RecordCount() > 0);
  });
}

// comprobada_ is set after Comprobar returns, so an exception skips it and the message too. On a
// later press the cursor just goes back to the first row.
void TfrmAX_CorreccionErrores::btnCorregirErroresClick() {
  if (!comprobada_) {
    Comprobar();
    comprobada_ = true;
  } else if (cdsDatos->RecordCount() > 0) {
    cdsDatos->First();
  }
  // The stored count decides the message, not the grid: 0 reports that no error was found, 12
  // gives "Se han detectado y corregido 12 Errores".
  if (corregidos_ == 0)
    MostrarInformacion(_("No se ha localizado ningún Error en la Base de Datos"));
  else
    MostrarInformacion(_("Se han detectado y corregido ") + QString::number(corregidos_) + _(" Errores"));
}

// Works in three steps: read everything inside the transaction, commit, then rebuild the list. Any
// server error throws before the list is touched.
void TfrmAX_CorreccionErrores::Comprobar() {
  struct TFila {
    QVariant num, tabla, descripcion, fila, idTabla;
  };
  // The rows wait here because they are read before the commit but may be shown only after it.
  std::vector<TFila> filas;
  {
    TRelojEspera reloj;
    // The check writes its corrections: all of them or none, committed before they are shown.
    QSqlDatabase db = dmData->Cn();
    if (!db.transaction()) throw EDatabaseError(MensajeServidor(db.lastError()));
    {
      // This block destroys the query before the commit, as a statement that is still active can
      // get in the way of ending the transaction.
      QSqlQuery q(db);
      q.setForwardOnly(true);
      // Reading from this source is what makes the corrections, so the rows are fetched to the
      // end. The left join keeps a correction whose table is not in LO_TAULES, with a null name.
      if (!q.exec(S("SELECT E.NUM, T.LTA_DESCRIPCIO, E.DESCRIPCION, E.FILA_ID, E.TABLA_ID "
                    "FROM \"AX_CorreccionErrores\" E LEFT JOIN LO_TAULES T ON T.LTA_ID = E.TABLA_ID"))) {
        // The message is taken before the rollback, which may overwrite the connection's last
        // error.
        const QString error = MensajeServidor(q.lastError());
        db.rollback();
        throw EDatabaseError(error);
      }
      while (q.next()) filas.push_back({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
      // next() returns false at the end of the rows and also on an error; without this test a
      // check that broke off halfway would be committed as complete.
      if (q.lastError().isValid()) {
        const QString error = MensajeServidor(q.lastError());
        q.finish();
        db.rollback();
        throw EDatabaseError(error);
      }
    }
    if (!db.commit()) {
      const QString error = MensajeServidor(db.lastError());
      db.rollback();
      throw EDatabaseError(error);
    }
    // Rows of an earlier list are removed one by one, which keeps the field definitions and the
    // open dataset.
    while (!cdsDatos->IsEmpty()) {
      cdsDatos->First();
      cdsDatos->Delete();
    }
    for (const TFila& f : filas) {
      cdsDatos->Append();
      cdsDatos->FieldByName(S("NUM"))->SetValue(f.num);
      // A table missing from the catalogue still groups under its number.
      cdsDatos->FieldByName(S("LTA_DESCRIPCIO"))->SetValue(f.tabla.isNull() ? QVariant(f.idTabla.toString()) : f.tabla);
      cdsDatos->FieldByName(S("DESCRIPCION"))->SetValue(f.descripcion);
      cdsDatos->FieldByName(S("FILA_ID"))->SetValue(f.fila);
      cdsDatos->FieldByName(S("TABLA_ID"))->SetValue(f.idTabla);
      cdsDatos->Post();
    }
    // Turns the appended rows into the dataset's base data, so they no longer count as pending
    // changes.
    cdsDatos->MergeChangeLog();
    cdsDatos->First();
    // The dataset is handed to the grid again now that it is filled; grouping and expanding come
    // after that because they work on its rows.
    gridResultats->SetDataSet(cdsDatos);
    gridResultats->Agrupar({S("LTA_DESCRIPCIO")});
    gridResultats->ExpandirTodo();
    ActualizarBotones();
  }
  // Set last, so it changes only when the whole run and its display succeeded. One row returned
  // counts as one correction.
  corregidos_ = int(filas.size());
}

// Does nothing on a closed or empty dataset, where there is no current row to read.
void TfrmAX_CorreccionErrores::bnVisualizarClick() {
  if (!cdsDatos->Active() || cdsDatos->RecordCount() == 0) return;
  const int tabla = int(VariantAEntero(cdsDatos->FieldByName(S("TABLA_ID"))->Value(), 0));
  const qint64 fila = VariantAEntero(cdsDatos->FieldByName(S("FILA_ID"))->Value(), 0);
  VisualizarHistorico(this, tabla, fila);
}

// Double-clicking takes the same path as the button, with its own EjecutarProtegido because it
// does not pass through the button's connection.
void TfrmAX_CorreccionErrores::gridResultatsDblClick() { EjecutarProtegido([this] { bnVisualizarClick(); }); }
