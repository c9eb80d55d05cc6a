/*
 * Runs the statement typed in the editor and reports the outcome through a green label, the grid
 * or an error message. The button and F9 both end in btnEjecutarClick, which prepares the text on
 * the program's connection and then either executes it there or hands it to cdsConsulta, whose
 * rows gridResultado shows. btnExcelClick later exports what that grid holds. Construction ends in
 * an exception unless IdEmpleado is -1.
 */
#include "frame/admin/SAT_Consultas.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/DataSetTypes.h"
#include "export/Exportar.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"

TfrmSAT_Consultas::TfrmSAT_Consultas(QWidget* owner) : TfrmFicha(owner) {
  if (IdEmpleado != -1) throw EFicha(_("Sin permisos"));
  setObjectName(QStringLiteral("frmSAT_Consultas"));
  setWindowTitle(_("Ejecución de Consultas"));
  PanelTienda->hide();

  auto* etiqueta = new QLabel(_("Sentencia SQL"), Cuerpo());
  txtSentencia = new QPlainTextEdit(Cuerpo());
  txtSentencia->setObjectName(QStringLiteral("txtSentencia"));
  // The editor receives the key presses while it has the focus, so the form watches them through
  // this filter to catch F9 there.
  txtSentencia->installEventFilter(this);
  etiqueta->setBuddy(txtSentencia);
  chkSinResultado = new QCheckBox(_("Sin Resultado"), Cuerpo());
  chkSinResultado->setObjectName(QStringLiteral("chkSinResultado"));
  btnEjecutar = new QPushButton(_("Ejecutar"), Cuerpo());
  btnEjecutar->setObjectName(QStringLiteral("btnEjecutar"));
  lblOK = new QLabel(_("Finalizado"), Cuerpo());
  lblOK->setObjectName(QStringLiteral("lblOK"));
  lblOK->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
  lblOK->hide();
  cdsConsulta = new TClientDataSet(this);
  cdsConsulta->setObjectName(QStringLiteral("cdsConsulta"));
  cdsConsulta->SetConnectionName(QLatin1String(TdmData::NombreConexion));
  gridResultado = new TGridDatos(Cuerpo());
  gridResultado->setObjectName(QStringLiteral("gridResultado"));
  gridResultado->SetDataSet(cdsConsulta);

  btnExcel = new QToolButton(ToolBar1);
  btnExcel->setObjectName(QStringLiteral("btnExcel"));
  btnExcel->setToolTip(_("Exportar a Excel"));
  btnExcel->setIcon(btnGuardar->icon());
  btnExcel->setAutoRaise(true);
  // indexOf gives -1 when btnDisenador is not in the layout, and -1 + 1 then puts the button
  // first; otherwise it goes just after btnDisenador.
  if (auto* barra = qobject_cast<QHBoxLayout*>(ToolBar1->layout()))
    barra->insertWidget(barra->indexOf(btnDisenador) + 1, btnExcel);
  dlgExcel = new QFileDialog(this, _("Exportar a Excel"));
  dlgExcel->setObjectName(QStringLiteral("dlgExcel"));
  dlgExcel->setOption(QFileDialog::DontUseNativeDialog);
  dlgExcel->setAcceptMode(QFileDialog::AcceptSave);
  dlgExcel->setFileMode(QFileDialog::AnyFile);
  // A name typed without an extension gets this one: "ventas" is saved as "ventas.csv".
  dlgExcel->setDefaultSuffix(QStringLiteral("csv"));
  dlgExcel->setNameFilters({_("Valores separados por coma (.csv)") + QStringLiteral(" (*.csv)"), _("Todos (*.*)")});

  auto* fila = new QHBoxLayout;
  fila->addWidget(chkSinResultado);
  fila->addWidget(btnEjecutar);
  fila->addWidget(lblOK);
  fila->addStretch();
  auto* capa = new QVBoxLayout(Cuerpo());
  capa->addWidget(etiqueta);
  capa->addWidget(txtSentencia, 1);
  capa->addLayout(fila);
  capa->addWidget(gridResultado, 3);

  // Any edit hides "Finalizado", since the new text has not been run.
  connect(txtSentencia, &QPlainTextEdit::textChanged, lblOK, &QLabel::hide);
  connect(btnEjecutar, &QPushButton::clicked, this, [this] { btnEjecutarClick(); });
  connect(btnExcel, &QToolButton::clicked, this, [this] { btnExcelClick(); });
}

bool TfrmSAT_Consultas::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == txtSentencia && evento->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F9) {
    btnEjecutarClick();
    // Returning true ends the event here; passed on, F9 could also reach the form's keyPressEvent
    // and run the statement a second time.
    return true;
  }
  return TfrmFicha::eventFilter(objeto, evento);
}

// Takes F9 when the focus is on a control that leaves the key unhandled, such as the check box.
void TfrmSAT_Consultas::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F9) {
    btnEjecutarClick();
    return;
  }
  TfrmFicha::keyPressEvent(e);
}

void TfrmSAT_Consultas::btnEjecutarClick() {
  const QString sql = txtSentencia->toPlainText();
  if (sql.trimmed().isEmpty()) return;
  const bool marcado = chkSinResultado->isChecked();
  // A line that begins with "update", whatever its case or indentation, ticks the box for this
  // run, so a text whose third line is "  UPDATE X SET" goes to exec without isSelect being asked.
  // The first such line ends the search.
  for (QTextBlock b = txtSentencia->document()->begin(); b.isValid(); b = b.next()) {
    if (b.text().trimmed().startsWith(QLatin1String("update"), Qt::CaseInsensitive)) {
      chkSinResultado->setChecked(true);
      break;
    }
  }
  bool hecho = false;
  try {
    TRelojEspera reloj;
    QSqlDatabase cn = dmData ? dmData->Cn() : QSqlDatabase();
    QSqlQuery qrySentencia(cn);
    // Preparing does not run the statement; it lets isSelect answer before the code chooses who
    // executes it. Without dmData the connection is invalid, so this fails and the user gets the
    // error message.
    if (!qrySentencia.prepare(sql)) throw EDatabaseError(MensajeServidor(qrySentencia.lastError()));
    // "Sin Resultado" forces a statement; otherwise the server says whether it returns rows.
    if (chkSinResultado->isChecked() || !qrySentencia.isSelect()) {
      if (!qrySentencia.exec()) throw EDatabaseError(MensajeServidor(qrySentencia.lastError()));
    } else {
      // The prepared copy has not been executed; it is released and cdsConsulta runs the same
      // text, so a query runs once.
      qrySentencia.finish();
      cdsConsulta->Close();
      cdsConsulta->SetCommandText(sql);
      cdsConsulta->Open();
    }
    hecho = true;
  } catch (const std::exception& e) {
    // Puts back the user's own choice before the message is shown, since the loop above may have
    // ticked the box.
    chkSinResultado->setChecked(marcado);
    MostrarExcepcion(e);
    return;
  }
  chkSinResultado->setChecked(marcado);
  lblOK->setVisible(hecho);
}

void TfrmSAT_Consultas::btnExcelClick() {
  if (!cdsConsulta->Active() || cdsConsulta->IsEmpty()) return;
  if (EjecutarModal(dlgExcel) != QDialog::Accepted || dlgExcel->selectedFiles().isEmpty()) return;
  const QString fichero = dlgExcel->selectedFiles().first();
  bool ok = false;
  {
    // The inner block destroys reloj before the closing notice waits for the user.
    TRelojEspera reloj;
    ok = ExportarCSV(*gridResultado->TablaMostrada(windowTitle()), fichero);
  }
  if (ok) MostrarAviso(_("Exportación finalizada"));
}
