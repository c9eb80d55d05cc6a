/*
 * Asks where on a label sheet printing starts, with variants that add copies, label size or shop,
 * and then prints the labels or opens their template in the designer. Each dialog builds on the
 * position dialog by adding widgets to its body layout and reusing its whole-number boxes and
 * checks. The size and shop dialogs return their answer as a TRespuestaEtiquetas, in which row and
 * column have become a number of positions to skip. ImprimirEtiquetas takes that answer with the
 * filled dataset and returns the preview, or null when there is none.
 */
#include "products/Imprimir_Etiquetas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BarraFicha.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "report/ClientDataSetSource.h"
#include "report/Designer.h"
#include "report/Preview.h"
#include "report/Report.h"

// ---- start position ------------------------------------------------------------------------------

TfrmImprimir_Etiquetas::TfrmImprimir_Etiquetas(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmImprimir_Etiquetas"));
  setWindowTitle(_("Impresión"));
  const TBarraFicha barra = CrearBarraFicha(this, QString(), QString(), QString());
  ToolBar1 = barra.barra;
  btnSortir = barra.btnSortir;
  btnImprimir = barra.btnImprimir;
  btnDisenador = barra.Boton("btnDisenador", _("Personalizar la Impresión"), QStyle::SP_FileDialogContentsView);
  barra.fila->addWidget(btnDisenador);
  barra.fila->addStretch(1);
  // The shared toolbar also brings buttons for browsing and editing records, which have no use in
  // this dialog.
  for (QToolButton* b : {barra.btnNou, barra.btnGuardar, barra.btnBorrar, barra.btnPrimer, barra.btnAnterior,
                         barra.btnSeguent, barra.btnUltim})
    b->hide();
  btnImprimir->show();
  // The three buttons end through Terminar and differ only in the result code, so designing needs
  // valid numbers just as printing does.
  connect(btnSortir, &QToolButton::clicked, this, [this] { Terminar(QDialog::Rejected); });
  connect(btnImprimir, &QToolButton::clicked, this, [this] { Terminar(QDialog::Accepted); });
  connect(btnDisenador, &QToolButton::clicked, this, [this] { Terminar(ResultadoDisenador); });

  // Kept as a member because the derived constructors add their own widgets to it.
  cuerpo_ = new QVBoxLayout(barra.cuerpo);
  grpPosicion = new QGroupBox(_("Empezar la impresión en : "), barra.cuerpo);
  grpPosicion->setObjectName(QStringLiteral("grpPosicion"));
  // Set before the boxes are made, since NuevoEntero places them in the layout its parent already
  // has.
  auto* fila = new QHBoxLayout(grpPosicion);
  txtFila = NuevoEntero("txtFila", _("Fila"), grpPosicion);
  txtColumna = NuevoEntero("txtColumna", _("Columna"), grpPosicion);
  fila->addStretch(1);
  cuerpo_->addWidget(grpPosicion);
  txtFila->setFocus();
}

QLineEdit* TfrmImprimir_Etiquetas::NuevoEntero(const char* nombre, const QString& etiqueta, QWidget* padre) {
  auto* l = new QLabel(etiqueta, padre);
  auto* t = new QLineEdit(QStringLiteral("1"), padre);
  t->setObjectName(QString::fromLatin1(nombre));
  t->setAlignment(Qt::AlignRight);
  t->setMaximumWidth(t->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8);
  l->setBuddy(t);
  // A parent without a box layout gets the label and the box as children, but nobody positions
  // them.
  if (auto* lay = qobject_cast<QBoxLayout*>(padre->layout())) {
    lay->addWidget(l);
    lay->addWidget(t);
  }
  return t;
}

int TfrmImprimir_Etiquetas::Entero(const QLineEdit* txt) {
  bool ok = false;
  const int n = txt->text().trimmed().toInt(&ok);
  // Text that is no whole number becomes 0 and so fails the same test as a real 0: " 3 " gives 3,
  // "2.5" and an empty box give 0.
  return ok ? n : 0;
}

int TfrmImprimir_Etiquetas::Fila() const { return Entero(txtFila); }
int TfrmImprimir_Etiquetas::Columna() const { return Entero(txtColumna); }

bool TfrmImprimir_Etiquetas::ValidarEntero(QLineEdit* txt, const QString& campo) {
  if (Entero(txt) >= 1) return true;
  MostrarAviso(_("El campo \"%1\" debe ser un número entero mayor que 0.").arg(campo));
  // The wrong text is selected so that the next key replaces it.
  txt->setFocus();
  txt->selectAll();
  return false;
}

// Stops at the first wrong box, so the user gets one message at a time.
bool TfrmImprimir_Etiquetas::Validar() { return ValidarEntero(txtFila, _("Fila")) && ValidarEntero(txtColumna, _("Columna")); }

void TfrmImprimir_Etiquetas::Terminar(int resultado) {
  // Leaving is not checked, so wrong numbers cannot hold the user in the dialog; for the other
  // results a wrong number keeps it open.
  if (resultado != QDialog::Rejected && !Validar()) return;
  done(resultado);
}

bool TfrmImprimir_Etiquetas::DemanarPosicioEtiqueta(QWidget* owner, int& fila, int& columna, bool& disenar) {
  TfrmImprimir_Etiquetas d(owner);
  const int r = EjecutarModal(&d);
  // Filled on cancel too, when nothing was checked and a value may be 0 or negative; use them only
  // if the result is true.
  fila = d.Fila();
  columna = d.Columna();
  disenar = r == ResultadoDisenador;
  // A request for the designer also counts as true, so callers must look at disenar before they
  // print.
  return r == QDialog::Accepted || r == ResultadoDisenador;
}

// ---- with copies ---------------------------------------------------------------------------------

TfrmImprimir_Etiquetas_ConCopia::TfrmImprimir_Etiquetas_ConCopia(QWidget* owner) : TfrmImprimir_Etiquetas(owner) {
  setObjectName(QStringLiteral("frmImprimir_Etiquetas_ConCopia"));
  auto* caja = new QWidget(this);
  // The layout has to exist before NuevoEntero is called with this parent.
  caja->setLayout(new QHBoxLayout);
  caja->layout()->setContentsMargins(0, 0, 0, 0);
  txtCopias = NuevoEntero("txtCopias", _("nº Copias"), caja);
  static_cast<QHBoxLayout*>(caja->layout())->addStretch(1);
  cuerpo_->addWidget(caja);
}

int TfrmImprimir_Etiquetas_ConCopia::Copias() const { return Entero(txtCopias); }

bool TfrmImprimir_Etiquetas_ConCopia::Validar() {
  // Row and column go first, so their messages come before the one about copies.
  return TfrmImprimir_Etiquetas::Validar() && ValidarEntero(txtCopias, _("nº Copias"));
}

bool TfrmImprimir_Etiquetas_ConCopia::DemanarPosicioEtiqueta(QWidget* owner, int& fila, int& columna, int& copias,
                                                             bool& disenar) {
  TfrmImprimir_Etiquetas_ConCopia d(owner);
  const int r = EjecutarModal(&d);
  fila = d.Fila();
  columna = d.Columna();
  // As with the position, the number is checked only when the result is true.
  copias = d.Copias();
  disenar = r == ResultadoDisenador;
  return r == QDialog::Accepted || r == ResultadoDisenador;
}

// ---- with the label size -------------------------------------------------------------------------

TfrmImprimir_Etiquetas_AmbTamany::TfrmImprimir_Etiquetas_AmbTamany(QWidget* owner) : TfrmImprimir_Etiquetas(owner) {
  setObjectName(QStringLiteral("frmImprimir_Etiquetas_AmbTamany"));
  auto* grupo = new QGroupBox(this);
  grupo->setObjectName(QStringLiteral("grpTamano"));
  auto* l = new QVBoxLayout(grupo);
  auto radio = [&](const char* nombre, TamanoEtiqueta t, const QStringList& hint) {
    // The caption comes from the size table of TLentoraIni; the preselection below compares
    // against that same text, so changing it here alone would break the match.
    auto* r = new QRadioButton(QString::fromUtf8(TLentoraIni::Etiqueta(t).descripcion), grupo);
    r->setObjectName(QString::fromLatin1(nombre));
    r->setToolTip(hint.join(QLatin1Char('\n')));
    l->addWidget(r);
    return r;
  };
  rbGrande = radio("rbGrande", TamanoEtiqueta::Grande,
                   {QStringLiteral("APLI Referencia 1284"), QStringLiteral("SINEL Referencia 20168"),
                    QStringLiteral("SINEL Referencia 20055")});
  rbPequena = radio("rbPequena", TamanoEtiqueta::Pequena, {QStringLiteral("APLI Referencia 1283")});
  rbMiniA = radio("rbMiniA", TamanoEtiqueta::MiniA, {QStringLiteral("APLI Referencia 10198")});
  rbMiniB = radio("rbMiniB", TamanoEtiqueta::MiniB, {QStringLiteral("SINEL Referencia 20256")});
  // The choice that stands when the settings name no size; Tamano falls back to the same one.
  rbPequena->setChecked(true);
  chkSoloUna = new QCheckBox(_("Solo 1 Etiqueta por Producto"), this);
  chkSoloUna->setObjectName(QStringLiteral("chkSoloUna"));
  // The base constructor has already placed the position group, so index 0 puts the sizes above
  // it.
  cuerpo_->insertWidget(0, grupo);
  cuerpo_->addWidget(chkSoloUna);
  // The size preselected is the settings' one when its text is exactly a size's caption.
  if (const auto t = TLentoraIni().EtiquetaPredeterminada()) {
    for (QRadioButton* r : {rbGrande, rbPequena, rbMiniA, rbMiniB})
      if (r->text() == QString::fromUtf8(TLentoraIni::Etiqueta(*t).descripcion)) r->setChecked(true);
  }
}

TamanoEtiqueta TfrmImprimir_Etiquetas_AmbTamany::Tamano() const {
  if (rbGrande->isChecked()) return TamanoEtiqueta::Grande;
  if (rbMiniA->isChecked()) return TamanoEtiqueta::MiniA;
  if (rbMiniB->isChecked()) return TamanoEtiqueta::MiniB;
  return TamanoEtiqueta::Pequena;
}

int SaltoEtiquetasHoja(TamanoEtiqueta tamano, int fila, int columna) {
  // The skip depends on how many columns the sheet of this size has, so the same row and column
  // can give different results for two sizes.
  return SaltoEtiquetas(TLentoraIni().HojaEtiquetas(tamano).columnas, fila, columna);
}

TRespuestaEtiquetas TfrmImprimir_Etiquetas_AmbTamany::Respuesta() const {
  TRespuestaEtiquetas r;
  // Set before the skip, which is computed from it.
  r.tamano = Tamano();
  r.salto = SaltoEtiquetasHoja(r.tamano, Fila(), Columna());
  r.disenar = Disenar();
  r.soloUna = chkSoloUna->isChecked();
  return r;
}

// The caller builds the dialog and this runs it, so the plain and the shop variant share one way
// of ending. Printing and designing both give an answer; cancelling gives nothing.
std::optional<TRespuestaEtiquetas> TfrmImprimir_Etiquetas_AmbTamany::Ejecutar(TfrmImprimir_Etiquetas_AmbTamany& d) {
  const int r = EjecutarModal(&d);
  if (r != QDialog::Accepted && r != ResultadoDisenador) return std::nullopt;
  return d.Respuesta();
}

std::optional<TRespuestaEtiquetas> TfrmImprimir_Etiquetas_AmbTamany::DemanarEtiquetes(QWidget* owner) {
  TfrmImprimir_Etiquetas_AmbTamany d(owner);
  return Ejecutar(d);
}

bool TfrmImprimir_Etiquetas_AmbTamany::DemanarEtiquetes(QWidget* owner, TamanoEtiqueta& tamano, int& salto,
                                                        bool& disenar, bool& soloUna) {
  const auto r = DemanarEtiquetes(owner);
  // On cancel the caller's variables keep their values, unlike in DemanarPosicioEtiqueta, which
  // fills them in any case.
  if (!r) return false;
  tamano = r->tamano;
  salto = r->salto;
  disenar = r->disenar;
  soloUna = r->soloUna;
  return true;
}

// ---- with the shop -------------------------------------------------------------------------------

TfrmImprimir_Etiquetas_x_Optica::TfrmImprimir_Etiquetas_x_Optica(QWidget* owner)
    : TfrmImprimir_Etiquetas_AmbTamany(owner) {
  setObjectName(QStringLiteral("frmImprimir_Etiquetas_x_Optica"));
  setWindowTitle(_("Imprimir Etiquetas"));
  auto* fila = new QHBoxLayout;
  auto* etiqueta = new QLabel(_("Seleccione óptica:"), this);
  cmbOptica = new QComboBox(this);
  cmbOptica->setObjectName(QStringLiteral("cmbOptica"));
  etiqueta->setBuddy(cmbOptica);
  // A blank first entry with no value lets the user leave the shop unchosen; the answer then
  // carries a null optica.
  cmbOptica->addItem(QString(), QVariant());
  // With the shop dataset missing or closed the dialog still works, offering only the blank entry.
  if (dmData && dmData->cdsEmpresas_Activas && dmData->cdsEmpresas_Activas->Active()) {
    TClientDataSet* e = dmData->cdsEmpresas_Activas;
    TField* id = e->FieldByName(QStringLiteral("ID"));
    TField* nombre = e->FieldByName(QStringLiteral("EMP_NOMBRE_COMERCIAL"));
    // The name is what the user sees and the ID travels as the item's data, so two shops with
    // equal names stay distinct.
    for (int r = 0; r < e->RecordCount(); ++r)
      cmbOptica->addItem(e->ValueAt(r, nombre->Index()).toString(), e->ValueAt(r, id->Index()));
  }
  cmbOptica->setCurrentIndex(0);
  fila->addWidget(etiqueta);
  fila->addWidget(cmbOptica, 1);
  cuerpo_->addLayout(fila);
}

TRespuestaEtiquetas TfrmImprimir_Etiquetas_x_Optica::Respuesta() const {
  TRespuestaEtiquetas r = TfrmImprimir_Etiquetas_AmbTamany::Respuesta();
  // The ID of the chosen shop, not its position in the list or its name.
  r.optica = cmbOptica->currentData();
  return r;
}

std::optional<TRespuestaEtiquetas> TfrmImprimir_Etiquetas_x_Optica::DemanarEtiquetesOptica(QWidget* owner) {
  TfrmImprimir_Etiquetas_x_Optica d(owner);
  return Ejecutar(d);
}

// ---- printing ------------------------------------------------------------------------------------

TfrxPreview* ImprimirEtiquetas(QWidget* owner, TClientDataSet& etiquetas, const TRespuestaEtiquetas& respuesta,
                               bool puedeGuardar, const QString& titulo, const QHash<QString, QVariant>& variables) {
  TfrxReport informe;
  QString plantilla;
  // Needed by both ways out: the designer opens the file named in plantilla, while printing uses
  // informe. Only size, skip and designer choice are read from the answer here; soloUna and optica
  // have no effect in this function, so they matter only to whoever fills etiquetas.
  PrepararEtiquetes(respuesta.tamano, plantilla, informe);
  if (respuesta.disenar) {
    TfrxDesigner::Abrir(QDir(CarpetaInformes()).filePath(plantilla), puedeGuardar, owner);
    // Null means that no preview was opened, both here and for an empty dataset, so callers must
    // test the result.
    return nullptr;
  }
  // A sheet of empty positions alone would look like a print that worked.
  if (etiquetas.IsEmpty()) {
    MostrarAviso(_("No hay etiquetas que imprimir."));
    return nullptr;
  }
  // Has to follow the emptiness test, because the blank labels would make an empty dataset look
  // filled. It works on the caller's own dataset, not on a copy.
  AnteponerEtiquetasVacias(etiquetas, respuesta.salto);
  TfrxClientDataSetSource fuente(QStringLiteral("cdsEtiquetas"), &etiquetas);
  informe.RegistrarDatos(&fuente);
  // Data and variables must both be in the report before Preparar, which builds the pages from
  // them.
  for (auto it = variables.begin(); it != variables.end(); ++it) informe.SetVariable(it.key(), it.value());
  return TfrxPreview::Mostrar(informe.Preparar(), titulo, owner);
}
