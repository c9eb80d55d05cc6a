#include "report/Painter.h"
#include "report/TextoRico.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsScene>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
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
  QFont f(familia);
  const int dpi = p.device() ? p.device()->logicalDpiY() : 96;
  f.setPointSizeF(std::max(0.1, puntos * 25.4 / dpi));
  f.setBold(negrita);
  f.setItalic(cursiva);
  f.setUnderline(subrayado);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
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

void DibujarElemento(QPainter& p, const TfrxElemento& e) {
  p.save();
  switch (e.tipo) {
    case TfrxTipoElemento::Texto: {
      if (e.fondo.isValid()) p.fillRect(e.rect, e.fondo);
      p.setFont(FuenteMm(p, e.fuente, e.tamanoFuente, e.negrita, e.cursiva, e.subrayado));
      p.setPen(e.color);
      const int flags = int(e.alineacion) | (e.ajusteLinea ? Qt::TextWordWrap : 0);
      p.setClipRect(e.rect.adjusted(-0.1, -0.1, 0.1, 0.1));
      p.drawText(e.rect, flags, e.texto);
      p.setClipping(false);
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
        for (const auto& t : e.textosBarras) {
          QFont f(e.fuente);
          f.setPointSizeF(std::max(0.1, t.tamano * 72 / 25.4 * 25.4 / (p.device() ? p.device()->logicalDpiY() : 96)));
          p.setFont(f);
          const QPointF base = e.rect.topLeft() + t.posicion;
          QRectF caja(base.x() - e.rect.width(), base.y() - t.tamano, 2 * e.rect.width(), t.tamano * 1.3);
          p.drawText(caja, Qt::AlignHCenter | Qt::AlignTop, t.texto);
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
