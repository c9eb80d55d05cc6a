/*
 * Encodes an element's text with Zint and stores the drawing as plain rectangles and strings, so
 * that drawing it later needs no Zint symbol. CodificarBarras looks the symbology up in a table,
 * encodes, asks for vector output and scales it to the element; each exit after the symbol is
 * created deletes it.
 */
#include "report/Barcode.h"

#include <zint.h>

#include "report/Ganchos.h"

namespace {
struct Simbologia {
  const char* nombre;
  int codigo;
};
// EAN13 and EAN8 share one Zint code: Zint picks the variant from the number of digits.
const Simbologia kSimbologias[] = {
    {"CODE128", BARCODE_CODE128}, {"CODE39", BARCODE_CODE39},   {"CODE93", BARCODE_CODE93},
    {"EAN13", BARCODE_EANX},      {"EAN8", BARCODE_EANX},       {"UPCA", BARCODE_UPCA},
    {"I2OF5", BARCODE_C25INTER},  {"CODABAR", BARCODE_CODABAR}, {"QRCODE", BARCODE_QRCODE},
    {"DATAMATRIX", BARCODE_DATAMATRIX}, {"PDF417", BARCODE_PDF417}};
}  // namespace

QStringList SimbologiasBarras() {
  QStringList r;
  for (const auto& s : kSimbologias) r << s.nombre;
  return r;
}

void CodificarBarras(const QString& simbologia, bool mostrarTexto, TfrxElemento& e) {
  e.barras.clear();
  e.textosBarras.clear();
  int codigo = -1;
  for (const auto& s : kSimbologias)
    if (simbologia.compare(QLatin1String(s.nombre), Qt::CaseInsensitive) == 0) codigo = s.codigo;
  if (codigo < 0) {
    e.error = TraducirInforme("Tipo de código de barras desconocido") + " " + simbologia;
    return;
  }
  if (e.texto.isEmpty()) return;  // nothing to encode: an empty position
  zint_symbol* z = ZBarcode_Create();
  z->symbology = codigo;
  z->show_hrt = mostrarTexto ? 1 : 0;
  z->input_mode = UNICODE_MODE;
  const QByteArray datos = e.texto.toUtf8();
  int rc = ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(datos.constData()), int(datos.size()));
  // Codes below ZINT_ERROR are success or warnings, and the symbol can still be drawn.
  if (rc < ZINT_ERROR) rc = ZBarcode_Buffer_Vector(z, 0);
  if (rc >= ZINT_ERROR || !z->vector || z->vector->width <= 0 || z->vector->height <= 0) {
    e.error = QString::fromUtf8(z->errtxt);
    ZBarcode_Delete(z);
    return;
  }
  // The axes scale separately to fill the rectangle: a symbol 200 units wide in an element 50 wide
  // gets sx 0.25.
  const double sx = e.rect.width() / z->vector->width;
  const double sy = e.rect.height() / z->vector->height;
  for (zint_vector_rect* r = z->vector->rectangles; r; r = r->next)
    if (r->colour != 8)  // white rectangles are background
      e.barras.push_back(QRectF(r->x * sx, r->y * sy, r->width * sx, r->height * sy));
  // fromUtf8 copies the text, which belongs to z and is freed with it below.
  for (zint_vector_string* s = z->vector->strings; s; s = s->next)
    e.textosBarras.push_back({QPointF(s->x * sx, s->y * sy), s->fsize * sy,
                              QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length)});
  ZBarcode_Delete(z);
}
