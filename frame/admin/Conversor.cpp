/*
 * Converts between euros and pesetas at the fixed rate, in a small window with one field for each
 * currency. Typing in either field runs the same handler, which parses the text, converts it and
 * writes the result into the other field. A flag shared by both directions keeps that write from
 * starting a conversion back. Text that can't be converted gives an empty optional, and the window
 * then marks the field and shows a notice.
 */
#include "frame/admin/Conversor.h"

#include <QFormLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"

namespace Conversor {

namespace {
// Beyond these the product would not fit the money type; no till ever needs them.
constexpr qint64 kMaxEuros = 1000000000;
constexpr qint64 kMaxPesetas = 100000000000;
}  // namespace

// 166.386 pesetas to the euro, held as a raw integer so that no floating-point error enters.
Money Tasa() { return Money::FromRaw(1663860); }

// Gives whole pesetas: "10" becomes 1663.86 and then 1664. Text that is no amount, or one beyond
// the limit on either side of zero, gives nothing.
std::optional<qint64> EurosAPesetas(const QString& euros) {
  bool ok = false;
  const Money e = Money::FromString(euros, &ok);
  if (!ok || e > Money::FromLargeInt(kMaxEuros) || e < Money::FromLargeInt(-kMaxEuros)) return std::nullopt;
  const Money ptas = Money::MulDiv(e, Tasa(), Money(1)).Round(0);  // to cents first, then whole
  // Round(0) has left no fraction, so this division loses nothing.
  return ptas.Raw() / Money::Scale;
}

std::optional<Money> PesetasAEuros(const QString& pesetas) {
  bool ok = false;
  // Accepts whole numbers only: a decimal comma, a point or an empty text makes it fail. 1000
  // pesetas come to about 6.01 euros.
  const qint64 p = pesetas.trimmed().toLongLong(&ok);
  if (!ok || p > kMaxPesetas || p < -kMaxPesetas) return std::nullopt;
  return Money::MulDiv(Money::FromLargeInt(p), Money(1), Tasa());
}

QString TextoEuros(Money euros) {
  return euros.ToPlainString().replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace Conversor

TfrmConversor::TfrmConversor(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmConversor"));
  setWindowTitle(_("Conversor € -- Ptas."));
  Cuerpo()->setAutoFillBackground(true);
  QPalette azul = Cuerpo()->palette();
  azul.setColor(QPalette::Window, QColor(0, 0, 160));
  Cuerpo()->setPalette(azul);

  auto* banda = new QFrame(Cuerpo());
  banda->setAutoFillBackground(true);
  QPalette amarillo = banda->palette();
  amarillo.setColor(QPalette::Window, QColor(255, 255, 160));
  banda->setPalette(amarillo);
  auto* formulario = new QFormLayout(banda);

  auto nuevoCampo = [this, banda](const char* nombre) {
    auto* t = new TWzEdit(banda);
    t->setObjectName(QLatin1String(nombre));
    // Set before the signal is connected, because the handler uses both fields and lblAviso, which
    // don't all exist yet.
    t->setText(QStringLiteral("0,00"));
    t->setAlignment(Qt::AlignRight);
    t->SetCanviarPuntsPerComes(true);
    connect(t, &QLineEdit::textChanged, this, [this, t] { txtEurosChange(t); });
    return t;
  };
  txtEuros = nuevoCampo("txtEuros");
  txtPtas = nuevoCampo("txtPtas");
  formulario->addRow(_("€"), txtEuros);
  formulario->addRow(_("Ptas."), txtPtas);

  lblAviso = new QLabel(Cuerpo());
  lblAviso->setObjectName(QStringLiteral("lblAviso"));
  lblAviso->setWordWrap(true);
  lblAviso->setStyleSheet(QStringLiteral("color: #ffff60; font-weight: bold;"));
  lblAviso->hide();

  auto* capa = new QVBoxLayout(Cuerpo());
  capa->addWidget(banda);
  capa->addWidget(lblAviso);
  capa->addStretch();
}

// Serves both fields, with cambiado telling which one was edited. An empty field counts as zero
// and puts "0" in the other without a notice.
void TfrmConversor::txtEurosChange(TWzEdit* cambiado) {
  if (reescribiendo_) return;
  // Set while the other field is rewritten, since setText emits textChanged again. The rollback
  // clears it on every return, including the early ones.
  QScopedValueRollback<bool> bandera(reescribiendo_, true);
  // Both are reset because the mark of an earlier refusal may be on the field not being edited
  // now.
  for (TWzEdit* t : {txtEuros, txtPtas}) t->setStyleSheet(QString());
  lblAviso->hide();
  const QString texto = cambiado->text().trimmed();
  if (cambiado == txtEuros) {
    if (texto.isEmpty()) {
      txtPtas->setText(QStringLiteral("0"));
      return;
    }
    const auto ptas = Conversor::EurosAPesetas(texto);
    if (!ptas) return Rechazar(txtEuros, _("«%1» no es un importe en euros.").arg(texto));
    txtPtas->setText(QString::number(*ptas));
  } else {
    if (texto.isEmpty()) {
      txtEuros->setText(QStringLiteral("0"));
      return;
    }
    const auto euros = Conversor::PesetasAEuros(texto);
    if (!euros) return Rechazar(txtPtas, _("«%1» no es un importe en pesetas: escriba pesetas enteras, sin decimales.").arg(texto));
    txtEuros->setText(Conversor::TextoEuros(*euros));
  }
}

// Shown at the field itself; the other field keeps the last good conversion.
void TfrmConversor::Rechazar(TWzEdit* campo, const QString& motivo) {
  campo->setStyleSheet(QStringLiteral("background: #ffb0b0;"));
  lblAviso->setText(motivo);
  lblAviso->show();
  // The wrapped notice needs more height than the window was given: the window grows, the
  // fields keep theirs.
  if (QLayout* capa = layout()) {
    // Makes the layout take in the notice just shown before its height is measured.
    capa->activate();
    // The notice wraps, so the height needed depends on the current width.
    const int necesario = capa->hasHeightForWidth() ? capa->totalHeightForWidth(width()) : capa->totalSizeHint().height();
    if (necesario > height()) {
      auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
      QWidget* marco = sub ? static_cast<QWidget*>(sub) : this;
      // Inside an MDI area the subwindow is resized, as it holds the form. It grows by the
      // shortfall only: 220 needed and 180 present adds 40.
      marco->resize(marco->width(), marco->height() + necesario - height());
    }
  }
}
