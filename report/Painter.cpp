#include "report/Painter.h"
#include "report/Fuentes.h"
#include "report/TextoRico.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsScene>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <optional>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>

namespace {

QFont FuenteMm(QPainter& p, const QString& familia, double puntos, bool negrita, bool cursiva, bool subrayado) {
  // The painter draws in mm; Qt turns point sizes into device pixels with the device's dpi.
  QFont f = FuenteInforme(familia);
  const int dpi = p.device() ? p.device()->logicalDpiY() : 96;
  f.setPointSizeF(std::max(0.1, puntos * 25.4 / dpi));
  f.setBold(negrita);
  f.setItalic(cursiva);
  f.setUnderline(subrayado);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// Texts are laid out and drawn in hundredths of a millimetre with a whole pixel size in those
// units: font engines round pixel sizes, and in millimetres that rounding made 8 and 9 pt alike.
constexpr double kUnidadesMm = 100;

QFont FuenteTexto(const TfrxElemento& e) {
  QFont f = FuenteInforme(e.fuente);
  f.setPixelSize(std::max(1, qRound((e.tamanoFuente > 0 ? e.tamanoFuente : 10) / 72.0 * 25.4 * kUnidadesMm)));
  f.setBold(e.negrita);
  f.setItalic(e.cursiva);
  f.setUnderline(e.subrayado);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QPaintDevice* DispositivoTexto() {
  static QImage img = [] {
    QImage i(1, 1, QImage::Format_RGB32);
    i.setDotsPerMeterX(int(kUnidadesMm * 1000));
    i.setDotsPerMeterY(int(kUnidadesMm * 1000));
    return i;
  }();
  return &img;
}

// A text's layout kept with what it gives, so that drawing uses the glyphs the measure shaped
// instead of shaping every line again.
struct TextoMaquetado {
  QString texto;  // the item's text with its breaks as line separators
  QFont fuente;
  std::optional<QTextLayout> layout;
  TfrxTextoDispuesto dispuesto;
  std::vector<QPointF> origenes;  // where each kept line is drawn from (hundredths of a mm)
  bool cabe = true;               // every kept line lies inside the box
};

void Maquetar(const TfrxElemento& e, double altoCaja, TextoMaquetado& m) {
  TfrxTextoDispuesto& r = m.dispuesto;
  if (e.texto.isEmpty()) return;
  m.texto = e.texto;
  QString& texto = m.texto;
  texto.replace("\r\n", "\n").replace('\n', QChar::LineSeparator);
  m.fuente = FuenteTexto(e);
  QTextLayout& layout = m.layout.emplace(texto, m.fuente, DispositivoTexto());
  layout.setCacheEnabled(true);  // keeps the glyphs after endLayout for the drawing
  QTextOption op;
  op.setWrapMode(e.ajusteLinea ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout.setTextOption(op);
  const double ancho = e.rect.width() * kUnidadesMm;
  struct Linea { int ini, len; double y, alto, ascenso, natural; };
  std::vector<Linea> lineas;
  layout.beginLayout();
  double y = 0;
  for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
    l.setLineWidth(ancho);
    l.setPosition(QPointF(0, y));
    lineas.push_back({l.textStart(), l.textLength(), y, l.height(), l.ascent(), l.naturalTextWidth()});
    y += l.height();
  }
  layout.endLayout();
  r.alto = y / kUnidadesMm;
  // Whole lines only; at least the first, so a box too low for any line still shows something.
  size_t visibles = lineas.size();
  if (altoCaja > 0) {
    visibles = 0;
    while (visibles < lineas.size() && (lineas[visibles].y + lineas[visibles].alto) / kUnidadesMm <= altoCaja + 1e-6)
      ++visibles;
    if (visibles == 0) m.cabe = false;
    visibles = std::max<size_t>(visibles, 1);
  }
  const double bloque = visibles ? (lineas[visibles - 1].y + lineas[visibles - 1].alto) / kUnidadesMm : 0;
  const double caja = altoCaja > 0 ? altoCaja : r.alto;
  double dy = 0;
  if (e.alineacion & Qt::AlignBottom) dy = caja - bloque;
  else if (e.alineacion & Qt::AlignVCenter) dy = (caja - bloque) / 2;
  for (size_t i = 0; i < visibles; ++i) {
    const Linea& l = lineas[i];
    TfrxLineaTexto t;
    t.texto = texto.mid(l.ini, l.len);
    const bool finParrafo = t.texto.endsWith(QChar::LineSeparator) || i + 1 == lineas.size();
    while (!t.texto.isEmpty() && (t.texto.back() == QChar::LineSeparator || t.texto.back() == ' ')) t.texto.chop(1);
    t.ancho = l.natural / kUnidadesMm;
    if (e.alineacion & Qt::AlignRight) t.x = e.rect.width() - t.ancho;
    else if (e.alineacion & Qt::AlignHCenter) t.x = (e.rect.width() - t.ancho) / 2;
    t.justificar = (e.alineacion & Qt::AlignJustify) && !finParrafo;
    t.base = dy + (l.y + l.ascenso) / kUnidadesMm;
    if (t.x < -1e-6 || t.x + t.ancho > e.rect.width() + 1e-6) m.cabe = false;
    // The layout places the line at its top; the shift makes its baseline fall on t.base.
    m.origenes.push_back(QPointF(t.x * kUnidadesMm, dy * kUnidadesMm));
    r.lineas.push_back(std::move(t));
  }
}

void DibujarTexto(QPainter& p, const TfrxElemento& e) {
  TextoMaquetado m;
  Maquetar(e, e.rect.height(), m);
  const TfrxTextoDispuesto& d = m.dispuesto;
  if (d.lineas.empty()) return;
  p.translate(e.rect.topLeft());
  p.scale(1 / kUnidadesMm, 1 / kUnidadesMm);
  const QFont& f = m.fuente;
  p.setFont(f);
  // Lines are whole; the clip only keeps a wide word of an unwrapped text, or the one line of a
  // box too low for it, inside its box. Texts that fit need none (each clip costs the PDF a
  // graphics state).
  const double k = kUnidadesMm;
  if (!m.cabe) p.setClipRect(QRectF(-0.3 * k, -0.3 * k, (e.rect.width() + 0.6) * k, (e.rect.height() + 0.6) * k));
  for (size_t i = 0; i < d.lineas.size(); ++i) {
    const TfrxLineaTexto& l = d.lineas[i];
    if (!l.justificar) {
      m.layout->lineAt(int(i)).draw(&p, m.origenes[i]);
      continue;
    }
    const QPointF base(l.x * kUnidadesMm, l.base * kUnidadesMm);
    // Justified: the free width goes into the spaces between words.
    const QStringList palabras = l.texto.split(' ', Qt::SkipEmptyParts);
    if (palabras.size() < 2) {
      p.drawText(base, l.texto);
      continue;
    }
    QFontMetricsF fm(f, DispositivoTexto());
    double ocupado = 0;
    for (const QString& w : palabras) ocupado += fm.horizontalAdvance(w);
    const double hueco = (e.rect.width() * kUnidadesMm - ocupado) / (palabras.size() - 1);
    double x = base.x();
    for (const QString& w : palabras) {
      p.drawText(QPointF(x, base.y()), w);
      x += fm.horizontalAdvance(w) + hueco;
    }
  }
}

void Marco(QPainter& p, const TfrxElemento& e) {
  if (!(e.marcoIzq || e.marcoSup || e.marcoDer || e.marcoInf)) return;
  p.setPen(QPen(e.color, e.grosorLinea));
  const QRectF& r = e.rect;
  if (e.marcoIzq) p.drawLine(r.topLeft(), r.bottomLeft());
  if (e.marcoSup) p.drawLine(r.topLeft(), r.topRight());
  if (e.marcoDer) p.drawLine(r.topRight(), r.bottomRight());
  if (e.marcoInf) p.drawLine(r.bottomLeft(), r.bottomRight());
}

void Grafico(QPainter& p, const TfrxElemento& e) {
  auto* chart = new QChart;
  chart->setTitle(e.texto);
  chart->legend()->setVisible(e.tipoGrafico == TfrxTipoGrafico::Pie);
  if (e.tipoGrafico == TfrxTipoGrafico::Pie) {
    auto* s = new QPieSeries;
    for (size_t i = 0; i < e.valores.size(); ++i) s->append(e.categorias.value(int(i)), e.valores[i]);
    chart->addSeries(s);
  } else {
    auto* ejeX = new QBarCategoryAxis;
    ejeX->append(e.categorias);
    auto* ejeY = new QValueAxis;
    chart->addAxis(ejeX, Qt::AlignBottom);
    chart->addAxis(ejeY, Qt::AlignLeft);
    if (e.tipoGrafico == TfrxTipoGrafico::Bar) {
      auto* set = new QBarSet(e.texto);
      for (double v : e.valores) *set << v;
      auto* s = new QBarSeries;
      s->append(set);
      chart->addSeries(s);
      s->attachAxis(ejeX);
      s->attachAxis(ejeY);
    } else {
      auto* s = new QLineSeries;
      for (size_t i = 0; i < e.valores.size(); ++i) s->append(double(i) + 0.5, e.valores[i]);
      chart->addSeries(s);
      s->attachAxis(ejeY);
    }
    double max = 0;
    for (double v : e.valores) max = std::max(max, v);
    ejeY->setRange(0, max > 0 ? max * 1.1 : 1);
  }
  // The chart is laid out at 96 dpi and scaled into the item.
  const QSizeF px(e.rect.width() / 25.4 * 96, e.rect.height() / 25.4 * 96);
  QGraphicsScene escena;
  escena.addItem(chart);
  chart->setGeometry(QRectF(QPointF(0, 0), px));
  escena.render(&p, e.rect, QRectF(QPointF(0, 0), px));
}

}  // namespace

TfrxTextoDispuesto DisponerTexto(const TfrxElemento& e, double altoCaja) {
  TextoMaquetado m;
  Maquetar(e, altoCaja, m);
  return std::move(m.dispuesto);
}

void DibujarElemento(QPainter& p, const TfrxElemento& e) {
  p.save();
  switch (e.tipo) {
    case TfrxTipoElemento::Texto: {
      if (e.fondo.isValid()) p.fillRect(e.rect, e.fondo);
      p.setPen(e.color);
      p.save();
      DibujarTexto(p, e);
      p.restore();
      Marco(p, e);
      break;
    }
    case TfrxTipoElemento::Linea:
      p.setPen(QPen(e.color, e.grosorLinea));
      p.drawLine(e.rect.topLeft(), e.rect.width() >= e.rect.height() ? QPointF(e.rect.right(), e.rect.top())
                                                                      : QPointF(e.rect.left(), e.rect.bottom()));
      break;
    case TfrxTipoElemento::Forma:
      p.setPen(QPen(e.color, e.grosorLinea));
      p.setBrush(e.fondo.isValid() ? QBrush(e.fondo) : Qt::NoBrush);
      if (e.forma == TfrxForma::Ellipse) p.drawEllipse(e.rect);
      else if (e.forma == TfrxForma::RoundRectangle) p.drawRoundedRect(e.rect, 2, 2);
      else p.drawRect(e.rect);
      break;
    case TfrxTipoElemento::Imagen:
      if (!e.imagen.isNull()) {
        QRectF r = e.rect;
        if (e.mantenerAspecto) {
          QSizeF s = QSizeF(e.imagen.size()).scaled(r.size(), Qt::KeepAspectRatio);
          r = QRectF(r.topLeft() + QPointF((r.width() - s.width()) / 2, (r.height() - s.height()) / 2), s);
        }
        p.drawImage(r, e.imagen);
      }
      Marco(p, e);
      break;
    case TfrxTipoElemento::Barras:
      p.setPen(Qt::NoPen);
      p.setBrush(e.color);
      for (const QRectF& b : e.barras) p.drawRect(b.translated(e.rect.topLeft()));
      if (!e.textosBarras.empty()) {
        p.setPen(e.color);
        // Same units as texts, so the caption keeps the exact size Zint gave it.
        p.translate(e.rect.topLeft());
        p.scale(1 / kUnidadesMm, 1 / kUnidadesMm);
        for (const auto& t : e.textosBarras) {
          QFont f = FuenteInforme(e.fuente);
          f.setPixelSize(std::max(1, qRound(t.tamano * kUnidadesMm)));
          f.setHintingPreference(QFont::PreferNoHinting);
          p.setFont(f);
          const QFontMetricsF fm(f, DispositivoTexto());
          p.drawText(QPointF(t.posicion.x() * kUnidadesMm - fm.horizontalAdvance(t.texto) / 2,
                             t.posicion.y() * kUnidadesMm),
                     t.texto);
        }
      } else if (!e.error.isEmpty()) {
        p.setPen(Qt::red);
        p.setFont(FuenteMm(p, e.fuente, 6, false, false, false));
        p.drawText(e.rect, Qt::AlignCenter | Qt::TextWordWrap, e.error);
      }
      break;
    case TfrxTipoElemento::Rico: {
      QTextDocument doc;
      CargarTextoRico(doc, e.texto);
      doc.setDocumentMargin(0);
      doc.setTextWidth(e.rect.width() / 25.4 * 96);
      p.translate(e.rect.topLeft());
      p.scale(25.4 / 96, 25.4 / 96);
      p.setClipRect(QRectF(0, 0, e.rect.width() / 25.4 * 96, e.rect.height() / 25.4 * 96));
      QAbstractTextDocumentLayout::PaintContext ctx;
      doc.documentLayout()->draw(&p, ctx);
      break;
    }
    case TfrxTipoElemento::Grafico:
      Grafico(p, e);
      break;
  }
  p.restore();
}

void DibujarPagina(QPainter& p, const TfrxPaginaPreparada& pagina, const QRectF& destino) {
  p.save();
  p.translate(destino.topLeft());
  const double escala = destino.width() / pagina.ancho;
  p.scale(escala, escala);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (const auto& e : pagina.elementos) DibujarElemento(p, e);
  p.restore();
}
