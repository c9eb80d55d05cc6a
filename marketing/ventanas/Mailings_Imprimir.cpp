/*
 * Asks for a printer, a range of recipients and a number of copies. PedirImpresion builds the
 * dialog, loads the caller's values, runs it modally and reads the controls back before it is
 * destroyed. Accepting goes through Terminar, which keeps the dialog open until Validar agrees.
 * The printer travels as an index, which NombreImpresora later turns into a name.
 */
#include "marketing/ventanas/Mailings_Imprimir.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BarraFicha.h"

namespace {
// Text that is no whole number, or does not fit an int, gives 0. Validar refuses that in either
// box, since positions start at 1.
int Entero(const QLineEdit* e) {
  bool ok = false;
  const int n = e->text().trimmed().toInt(&ok);
  return ok ? n : 0;
}
}  // namespace

TfrmMailings_Imprimir::TfrmMailings_Imprimir(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmMailings_Imprimir"));
  setWindowTitle(_("Impresión de Mailings"));
  const TBarraFicha barra = CrearBarraFicha(this, QString(), QString(), QString());
  btnSortir = barra.btnSortir;
  btnImprimir = barra.btnImprimir;
  // The shared bar also brings the buttons for moving through and editing records, and this dialog
  // has no records.
  for (QToolButton* b : {barra.btnNou, barra.btnGuardar, barra.btnBorrar, barra.btnPrimer, barra.btnAnterior,
                         barra.btnSeguent, barra.btnUltim})
    b->hide();
  btnImprimir->show();
  barra.fila->addStretch(1);
  connect(btnSortir, &QToolButton::clicked, this, [this] { Terminar(QDialog::Rejected); });
  connect(btnImprimir, &QToolButton::clicked, this, [this] { Terminar(QDialog::Accepted); });

  auto* capas = new QVBoxLayout(barra.cuerpo);
  auto* impresora = new QHBoxLayout;
  impresora->addWidget(new QLabel(_("Impresora"), barra.cuerpo));
  cmbImpressores = new QComboBox(barra.cuerpo);
  cmbImpressores->setObjectName(QStringLiteral("cmbImpressores"));
  cmbImpressores->addItems(QPrinterInfo::availablePrinterNames());
  // findText gives -1 when the default printer is not in the list. The first printer is then
  // taken, or none if the list is empty.
  const int actual = cmbImpressores->findText(QPrinterInfo::defaultPrinterName());
  cmbImpressores->setCurrentIndex(actual >= 0 ? actual : (cmbImpressores->count() > 0 ? 0 : -1));
  impresora->addWidget(cmbImpressores, 1);
  capas->addLayout(impresora);

  auto* rango = new QGroupBox(_("Rango de Impresión"), barra.cuerpo);
  rango->setObjectName(QStringLiteral("grpRango"));
  auto* lr = new QGridLayout(rango);
  rbTodo = new QRadioButton(_("Todo"), rango);
  rbTodo->setObjectName(QStringLiteral("rbTodo"));
  rbClientes = new QRadioButton(_("Clientes"), rango);
  rbClientes->setObjectName(QStringLiteral("rbClientes"));
  txtDesde = new QLineEdit(QStringLiteral("1"), rango);
  txtDesde->setObjectName(QStringLiteral("txtDesde"));
  txtHasta = new QLineEdit(rango);
  txtHasta->setObjectName(QStringLiteral("txtHasta"));
  for (QLineEdit* e : {txtDesde, txtHasta}) e->setAlignment(Qt::AlignRight);
  lr->addWidget(rbTodo, 0, 0);
  lr->addWidget(rbClientes, 1, 0);
  lr->addWidget(new QLabel(_("Desde"), rango), 1, 1);
  lr->addWidget(txtDesde, 1, 2);
  lr->addWidget(new QLabel(_("Hasta"), rango), 1, 3);
  lr->addWidget(txtHasta, 1, 4);
  capas->addWidget(rango);
  rbTodo->setChecked(true);
  auto rangoActivo = [this] {
    txtDesde->setEnabled(rbClientes->isChecked());
    txtHasta->setEnabled(rbClientes->isChecked());
  };
  connect(rbClientes, &QRadioButton::toggled, this, rangoActivo);
  // Needed once by hand: rbClientes starts unchecked and sends no toggle, so both boxes would
  // otherwise start enabled.
  rangoActivo();

  auto* copias = new QHBoxLayout;
  copias->addWidget(new QLabel(_("nº Copias"), barra.cuerpo));
  txtNumCopies = new QSpinBox(barra.cuerpo);
  txtNumCopies->setObjectName(QStringLiteral("txtNumCopies"));
  txtNumCopies->setRange(1, 999);
  txtNumCopies->setValue(1);
  copias->addWidget(txtNumCopies);
  copias->addStretch(1);
  capas->addLayout(copias);
}

bool TfrmMailings_Imprimir::Validar() {
  if (!rbClientes->isChecked()) return true;
  const int desde = Entero(txtDesde), hasta = Entero(txtHasta);
  // Points at the first wrong box: 0 to 5 marks "Desde", 5 to 3 marks "Hasta", and 4 to 4 passes
  // as a single recipient.
  QLineEdit* mal = desde < 1 ? txtDesde : (hasta < desde ? txtHasta : nullptr);
  if (!mal) return true;
  MostrarAviso(_("Indique las posiciones de los Clientes a imprimir: \"Desde\" a partir de 1 y \"Hasta\" no menor que \"Desde\"."));
  mal->setFocus();
  mal->selectAll();
  return false;
}

// Only accepting is checked, so a wrong range does not keep the user from leaving.
void TfrmMailings_Imprimir::Terminar(int resultado) {
  if (resultado == QDialog::Accepted && !Validar()) return;
  done(resultado);
}

bool TfrmMailings_Imprimir::PedirImpresion(QWidget* owner, int& impresora, int& desde, int& hasta, int& copias) {
  TfrmMailings_Imprimir d(owner);
  // An index outside the list keeps the default printer that the constructor selected.
  if (impresora >= 0 && impresora < d.cmbImpressores->count()) d.cmbImpressores->setCurrentIndex(impresora);
  d.txtHasta->setText(QString::number(hasta));
  // The spin box also holds the value within its range: 0 becomes 1 and 2000 becomes 999.
  d.txtNumCopies->setValue(qMax(copias, 1));
  const bool ok = EjecutarModal(&d) == QDialog::Accepted;
  // With no printers installed this is -1, which NombreImpresora answers with the default
  // printer's name.
  impresora = d.cmbImpressores->currentIndex();
  copias = d.txtNumCopies->value();
  if (ok && d.rbClientes->isChecked()) {
    desde = Entero(d.txtDesde);
    hasta = Entero(d.txtHasta);
  }
  return ok;
}

QString TfrmMailings_Imprimir::NombreImpresora(int impresora) {
  // The names are asked for again, so an index is good only while the set of installed printers
  // and its order stay the same.
  const QStringList nombres = QPrinterInfo::availablePrinterNames();
  if (impresora >= 0 && impresora < nombres.size()) return nombres.at(impresora);
  return QPrinterInfo::defaultPrinterName();
}
