/*
 * Shows one paragraph's format as whole points in a dialog and turns the boxes back into pixels on
 * acceptance. The constructor remembers the alignment and line spacing it read, and Aplicar
 * compares the boxes with them, so a justified or proportionally spaced paragraph survives an
 * untouched dialog. The indents are shown relative to the first line, unlike Qt's margin and text
 * indent, so the constructor and Aplicar must change together.
 */
#include "marketing/ventanas/Mailings_CartaFormato.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {
// The document keeps lengths in pixels (96 per inch); the dialog speaks points.
int Puntos(qreal pixeles) { return qRound(pixeles * 72.0 / 96.0); }
// Puntos rounds to whole points, so a length comes back on the point grid: 10 px is 7.5 pt, shown
// as 8 and written as 10.67 px.
qreal Pixeles(int puntos) { return puntos * 96.0 / 72.0; }
constexpr int kMaximoPuntos = 1584;  // 22 inches, the widest indent a word processor keeps

// Alignment items, in the order shown.
constexpr int kIzquierda = 0, kDerecha = 1, kCentrado = 2;
}  // namespace

TfrmMailings_CartaFormato::TfrmMailings_CartaFormato(QWidget* owner, const QTextBlockFormat& parrafo) : QDialog(owner) {
  setObjectName(QStringLiteral("frmMailings_CartaFormato"));
  setWindowTitle(_("Formato"));
  auto* capas = new QVBoxLayout(this);
  auto spin = [this](const char* nombre, int minimo) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QLatin1String(nombre));
    // Set before any value: a QSpinBox starts with a range of 0 to 99 and cuts setValue to it, so
    // an indent of 120 points would show as 99.
    s->setRange(minimo, kMaximoPuntos);
    return s;
  };

  auto* sangrias = new QGroupBox(_("Sangría"), this);
  auto* fs = new QFormLayout(sangrias);
  // Negative when the first line starts further in than the rest.
  txtIzquierda = spin("txtIzquierda", -kMaximoPuntos);
  txtDerecha = spin("txtDerecha", 0);
  txtPrimeraLinea = spin("txtPrimeraLinea", 0);
  fs->addRow(_("&Izquierda:"), txtIzquierda);
  fs->addRow(_("&Derecha:"), txtDerecha);
  fs->addRow(_("&Primera Línea:"), txtPrimeraLinea);
  capas->addWidget(sangrias);

  auto* fa = new QFormLayout;
  cmbAlineacion = new QComboBox(this);
  cmbAlineacion->setObjectName(QStringLiteral("cmbAlineacion"));
  cmbAlineacion->addItems({_("Izquierda"), _("Derecha"), _("Centrado")});
  fa->addRow(_("Alineación"), cmbAlineacion);
  capas->addLayout(fa);

  auto* espaciado = new QGroupBox(_("Espaciado"), this);
  espaciado->setObjectName(QStringLiteral("grpEspaciado"));
  auto* fe = new QFormLayout(espaciado);
  txtEspaciadoAnterior = spin("txtEspaciadoAnterior", 0);
  txtEspaciadoPosterior = spin("txtEspaciadoPosterior", 0);
  txtEspaciadoLinea = spin("txtEspaciadoLinea", 0);
  txtEspaciadoLinea->setSingleStep(5);
  fe->addRow(_("Espaciado &anterior:"), txtEspaciadoAnterior);
  fe->addRow(_("Espaciado &posterior:"), txtEspaciadoPosterior);
  fe->addRow(_("Espaciado de línea:"), txtEspaciadoLinea);
  capas->addWidget(espaciado);

  auto* botones = new QDialogButtonBox(this);
  QPushButton* aceptar = botones->addButton(_("Aceptar"), QDialogButtonBox::AcceptRole);
  aceptar->setObjectName(QStringLiteral("btnAceptar"));
  aceptar->setDefault(true);
  QPushButton* cancelar = botones->addButton(_("Cancelar"), QDialogButtonBox::RejectRole);
  cancelar->setObjectName(QStringLiteral("btnCancelar"));
  connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
  capas->addWidget(botones);

  // The first line from the margin, the other lines from the first, the right from the right margin.
  const int primera = Puntos(parrafo.leftMargin() + parrafo.textIndent());
  // A left margin of 48 px with a text indent of -24 px gives 18 here and 18 in txtIzquierda. A
  // first line left of the margin is shown as 0.
  txtPrimeraLinea->setValue(std::max(0, primera));
  txtIzquierda->setValue(Puntos(-parrafo.textIndent()));
  txtDerecha->setValue(Puntos(parrafo.rightMargin()));
  const Qt::Alignment a = parrafo.alignment() & Qt::AlignHorizontal_Mask;
  // A justified paragraph has neither flag and is shown as Izquierda.
  alineacionLeida_ = a & Qt::AlignRight ? kDerecha : a & Qt::AlignHCenter ? kCentrado : kIzquierda;
  cmbAlineacion->setCurrentIndex(alineacionLeida_);
  txtEspaciadoAnterior->setValue(Puntos(parrafo.topMargin()));
  txtEspaciadoPosterior->setValue(Puntos(parrafo.bottomMargin()));
  const bool enPuntos = parrafo.hasProperty(QTextFormat::LineHeight) &&
                        (parrafo.lineHeightType() == QTextBlockFormat::MinimumHeight ||
                         parrafo.lineHeightType() == QTextBlockFormat::FixedHeight);
  lineaLeida_ = enPuntos ? Puntos(parrafo.lineHeight()) : 0;
  txtEspaciadoLinea->setValue(lineaLeida_);
}

QTextBlockFormat TfrmMailings_CartaFormato::Aplicar(const QTextBlockFormat& parrafo) const {
  // Properties without a box here, such as tab stops, pass through in the copy.
  QTextBlockFormat f = parrafo;
  const int primera = txtPrimeraLinea->value();
  // Keeps the left margin from going below zero: a first line of 10 with a left indent of -30
  // counts as -10, giving margin 0 and text indent 10.
  const int izquierda = std::max(-primera, txtIzquierda->value());
  // Undoes the constructor's sums: 18 and 18 give a margin of 36 points (48 px) and a text indent
  // of -18 (-24 px).
  f.setLeftMargin(Pixeles(primera + izquierda));
  f.setTextIndent(Pixeles(-izquierda));
  f.setRightMargin(Pixeles(txtDerecha->value()));
  // A justified paragraph stays so unless another alignment is chosen.
  const int al = cmbAlineacion->currentIndex();
  // AlignAbsolute keeps left and right literal in right-to-left text, where Qt would otherwise
  // swap them.
  if (al != alineacionLeida_ || !(parrafo.alignment() & Qt::AlignJustify))
    f.setAlignment((al == kDerecha ? Qt::AlignRight : al == kCentrado ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignAbsolute);
  f.setTopMargin(Pixeles(txtEspaciadoAnterior->value()));
  f.setBottomMargin(Pixeles(txtEspaciadoPosterior->value()));
  // A spacing the dialog cannot show (a multiple of the line) is kept while the box is left alone.
  const int linea = txtEspaciadoLinea->value();
  // 0 left at 0 touches nothing, and 0 after a positive value returns to single spacing. A
  // positive value is written as a minimum height, which larger text can still exceed.
  if (linea != lineaLeida_ || linea > 0) {
    if (linea <= 0) f.setLineHeight(0, QTextBlockFormat::SingleHeight);
    else f.setLineHeight(Pixeles(linea), QTextBlockFormat::MinimumHeight);
  }
  return f;
}

bool TfrmMailings_CartaFormato::EditarParrafo(QWidget* owner, QTextBlockFormat& parrafo) {
  TfrmMailings_CartaFormato dlg(owner, parrafo);
  if (EjecutarModal(&dlg) != QDialog::Accepted) return false;
  parrafo = dlg.Aplicar(parrafo);
  return true;
}

void TfrmMailings_CartaFormato::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    MostrarAyuda(QStringLiteral("Mailing"));
    return;
  }
  QDialog::keyPressEvent(e);
}
