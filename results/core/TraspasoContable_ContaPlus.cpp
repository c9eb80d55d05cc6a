/*
 * Fills two dBase tables from the journal lines through shapelib: one record per line in the
 * first, then one per distinct third-party or treasury account in the second. EscribirContaPlus
 * copies both templates before it opens either, and TTabla then appends records and resolves each
 * column by name. Within a table the order is fixed: Nueva picks the record, the typed setters
 * write into it, and Cerrar ends the work. A failed copy, open, lookup or write leaves by Fallo's
 * exception, and the files made up to then stay in the folder.
 */
#include "results/core/TraspasoContable_ContaPlus.h"

#include <shapefil.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "frame/data/Traduccion.h"
#include "platform/Errores.h"

namespace Contabilidad {

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

[[noreturn]] void Fallo(const QString& texto) { throw EMensajeUsuario(texto); }

void Copiar(const QString& origen, const QString& destino) {
  if (!QFile::exists(origen)) Fallo(_("No se encuentra la plantilla %1.").arg(QDir::toNativeSeparators(origen)));
  // QFile::copy refuses to overwrite, so an earlier export has to go first.
  if (QFile::exists(destino) && !QFile::remove(destino))
    Fallo(_("No se puede reemplazar %1. Asegúrese de que el archivo no esté bloqueado.").arg(QDir::toNativeSeparators(destino)));
  if (!QFile::copy(origen, destino))
    Fallo(_("No se ha podido copiar la plantilla en %1.").arg(QDir::toNativeSeparators(destino)));
  // The copy takes over the template's permissions; a read-only template would otherwise give a
  // table that "rb+" cannot open.
  QFile::setPermissions(destino, QFile::permissions(destino) | QFileDevice::WriteOwner);
}

// Owns one open DBF handle, hence no copying; the destructor closes it when an exception cuts the
// filling short.
class TTabla {
 public:
  explicit TTabla(const QString& fichero) : fichero_(fichero) {
    h_ = DBFOpen(QFile::encodeName(fichero).constData(), "rb+");
    if (!h_) Fallo(_("No se ha podido abrir la tabla %1.").arg(QDir::toNativeSeparators(fichero)));
  }
  ~TTabla() { if (h_) DBFClose(h_); }
  TTabla(const TTabla&) = delete;
  TTabla& operator=(const TTabla&) = delete;

  int Campo(const char* nombre) const {
    const int i = DBFGetFieldIndex(h_, nombre);
    if (i < 0) Fallo(_("La plantilla %1 no tiene la columna %2.").arg(QDir::toNativeSeparators(fichero_), S(nombre)));
    return i;
  }
  // Only moves the row to one past the last record; shapelib adds the record at the first write
  // there.
  int Nueva() { return fila_ = DBFGetRecordCount(h_); }
  void Texto(const char* campo, const QString& valor) {
    Comprobar(DBFWriteStringAttribute(h_, fila_, Campo(campo), Windows1252(valor).constData()), campo);
  }
  void Numero(const char* campo, double valor) { Comprobar(DBFWriteDoubleAttribute(h_, fila_, Campo(campo), valor), campo); }
  // A DBF date is eight characters of text, so it is written directly, without conversion.
  void Fecha(const char* campo, const QDate& f) {
    QByteArray texto = f.toString(S("yyyyMMdd")).toLatin1();
    Comprobar(DBFWriteAttributeDirectly(h_, fila_, Campo(campo), texto.data()), campo);
  }
  void Logico(const char* campo, bool v) { Comprobar(DBFWriteLogicalAttribute(h_, fila_, Campo(campo), v ? 'T' : 'F'), campo); }
  void Cerrar() {
    // The null handle afterwards keeps the destructor from closing it twice.
    DBFClose(h_);
    h_ = nullptr;
  }

 private:
  void Comprobar(int ok, const char* campo) const {
    if (!ok) Fallo(_("No se ha podido escribir la columna %1 en %2.").arg(S(campo), QDir::toNativeSeparators(fichero_)));
  }
  QString fichero_;
  DBFHandle h_ = nullptr;
  int fila_ = 0;
};

double Dinero(Money m) { return m.ToString(4).toDouble(); }
}  // namespace

QString SubcuentaContaPlus(const TLinea& l) {
  // "430000000012" has "0012" in the last four places and stays whole even when the line carries a
  // shop number.
  if (!l.ctaSecundaria.isEmpty() && l.cuenta.mid(8, 4) == QLatin1String("0000")) return l.cuenta.left(8) + l.ctaSecundaria;
  return l.cuenta;
}

void EscribirContaPlus(const std::vector<TLinea>& lineas, const QString& carpetaPlantillas, const QString& carpeta) {
  const QString asientos = QDir(carpeta).filePath(S("ASIENTOS.DBF")), cuentas = QDir(carpeta).filePath(S("CUENTAS.DBF"));
  Copiar(QDir(carpetaPlantillas).filePath(S("EnlaceContaPlus.dbf")), asientos);
  Copiar(QDir(carpetaPlantillas).filePath(S("EnlaceContaPlus_Cuentas.dbf")), cuentas);
  {
    TTabla t(asientos);
    for (const TLinea& l : lineas) {
      t.Nueva();
      // Any type other than "D" lands in the credit column.
      const bool debe = l.tipo == QLatin1String("D");
      t.Numero("ASIEN", l.asiento);
      t.Fecha("FECHA", l.fecha.date());
      t.Texto("SUBCTA", SubcuentaContaPlus(l));
      t.Texto("CONTRA", l.contrapartida);
      t.Texto("CONCEPTO", l.definicion.left(25));
      t.Texto("DOCUMENTO", l.factura.left(10));
      t.Numero("EURODEBE", debe ? Dinero(l.importe) : 0.0);
      t.Numero("EUROHABER", debe ? 0.0 : Dinero(l.importe));
      t.Numero("BASEEURO", l.baseIva.isNull() ? 0.0 : Dinero(l.baseIva.value<Money>()));
      // A null rate converts to 0, so lines without VAT write zeros here.
      t.Numero("IVA", l.iva.toDouble());
      t.Numero("RECEQUIV", l.recEq.toDouble());
      t.Logico("NOCONV", true);
      t.Texto("MONEDAUSO", S("2"));
    }
    t.Cerrar();
  }
  // Each customer, supplier, creditor, till and bank account once, named after its first line
  // in account order.
  std::vector<const TLinea*> orden;
  for (const TLinea& l : lineas) orden.push_back(&l);
  // Stability matters: within one account the journal order remains, so its earliest line gives
  // the name.
  std::stable_sort(orden.begin(), orden.end(), [](const TLinea* a, const TLinea* b) { return a->cuenta < b->cuenta; });
  TTabla t(cuentas);
  QString ultima;
  for (const TLinea* l : orden) {
    const QString dos = l->cuenta.left(2);
    if (dos != QLatin1String("40") && dos != QLatin1String("41") && dos != QLatin1String("43") && dos != QLatin1String("57"))
      continue;
    // Equal accounts are neighbours after the sort, so comparing with the last one written is
    // enough.
    if (l->cuenta == ultima) continue;
    ultima = l->cuenta;
    t.Nueva();
    t.Texto("COD", l->cuenta);
    t.Texto("TITULO", l->nombre);
  }
  t.Cerrar();
}

}  // namespace Contabilidad
