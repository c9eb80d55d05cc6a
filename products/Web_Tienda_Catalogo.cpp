/*
 * Builds the static web catalogue from the database in three stages. Generar first reads products,
 * brands with their models and the shop's record into memory, then writes pages, pictures and
 * stylesheets into a sibling folder ending in ".nuevo", and last moves the files into the real
 * one. TTablaWeb is the in-memory form that TXML_Exportar reads for each page. Failures surface as
 * EMensajeUsuario, and one raised while writing the new folder discards it and leaves the existing
 * catalogue untouched.
 */
#include "products/Web_Tienda_Catalogo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <memory>

#include "dataset/DataSetTypes.h"
#include "dataset/Money.h"
#include "export/Exportar.h"
#include "frame/data/Rutines.h"
#include "platform/Errores.h"
#include "platform/Ficheros.h"

namespace {

// Rows read into memory, with at most one nested detail field holding one table per row.
class TTablaWeb : public TTablaExportable {
 public:
  explicit TTablaWeb(QString nombre) : nombre_(std::move(nombre)) {}
  QString Nombre() const override { return nombre_; }
  int NumCampos() const override { return static_cast<int>(campos_.size()); }
  QString NombreCampo(int c) const override { return campos_[c]; }
  QString EtiquetaCampo(int c) const override { return campos_[c]; }
  bool CampoVisible(int) const override { return true; }
  int NumFilas() const override { return static_cast<int>(filas_.size()); }
  // A row may be shorter than the list of fields; the cells it lacks read as empty values.
  QVariant Valor(int f, int c) const override { return c < filas_[f].size() ? filas_[f][c] : QVariant(); }
  bool EsDetalle(int c) const override { return c == detalle_; }
  // The pointer still belongs to detalles_, so it is good only while this table lives and its
  // details are not changed.
  const TTablaExportable* Detalle(int f, int) const override {
    return f < detalles_.size() ? detalles_[f].get() : nullptr;
  }

  QStringList campos_;
  QList<QVariantList> filas_;
  // -1 matches no column, which means a table without details.
  int detalle_ = -1;
  // Parallel to filas_: entry f is the detail of row f, so both lists must grow together. The
  // pointers are shared because a brand listed under two suppliers shows the same models table in
  // both rows.
  QList<std::shared_ptr<TTablaWeb>> detalles_;

 private:
  QString nombre_;
};

[[noreturn]] void FalloConsulta(const QSqlQuery& q) {
  throw EMensajeUsuario(QStringLiteral("No se ha podido leer el catálogo de la tienda web.") + SaltosLinea(1) +
                        MensajeServidor(q.lastError()));
}

// Values are bound by position, so `valores` must follow the order of the question marks in `sql`.
// The query is forward only: the caller can walk the rows once, from first to last.
QSqlQuery Consultar(const QSqlDatabase& bd, const QString& sql, const QVariantList& valores) {
  QSqlQuery q(bd);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) FalloConsulta(q);
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) FalloConsulta(q);
  return q;
}

// The frames in stock at the installation's shop, not hidden.
const char* const kCatalogo =
    "P.PRD_PRG_ID = 1 AND COALESCE(P.PRD_OCULTO, 0) = 0 "
    "AND (SELECT S.STOCK FROM \"PRD_Stock\"(P.ID, (SELECT CFG_EMP_ID FROM AX_CONFIG WHERE ID = 1), NULL) S) > 0";

// The columns of a product on its own page and on its brand's page. The web price: a running
// promotion (both dates given, today within them), else the web tariff (-2), else the price.
const char* const kColumnasProducto =
    "SELECT P.ID AS PRD_ID, P.PRD_MODELO, P.PRD_NOMBRE, P.PRD_PVP, "
    "COALESCE(CASE WHEN P.PRD_OFERTA_DESDE IS NOT NULL AND P.PRD_OFERTA_HASTA IS NOT NULL "
    "AND CAST(? AS TIMESTAMP) BETWEEN P.PRD_OFERTA_DESDE AND P.PRD_OFERTA_HASTA THEN P.PRD_OFERTA_PVP END, "
    "(SELECT T.PVP_PVP FROM PR_PRECIOS T WHERE T.PVP_PRD_ID = P.ID AND T.PVP_TAR_ID = -2), P.PRD_PVP) AS PRD_PVP_WEB, "
    "P.PRD_DESCRIPCION, P.PRD_MONT_PUENTE, P.PRD_MONT_FRENTE, P.PRD_MONT_VARILLA, P.PRD_MONT_COLOR, "
    "P.PRD_MONT_COLOR_LENTE, MM.PMM_MATERIAL, MS.PMS_SEXO, "
    "(SELECT S.STOCK FROM \"PRD_Stock\"(P.ID, NULL, NULL) S) AS STOCK, "
    "CASE WHEN OCTET_LENGTH(P.PRD_FOTO) > 4 THEN 'PRD_' || P.ID || '.jpg' ELSE 'generic_Montura.jpg' END AS \"Imagen\", "
    "P.PRD_MAR_ID, CASE WHEN OCTET_LENGTH(P.PRD_FOTO) > 4 THEN P.PRD_FOTO END AS FOTO "
    "FROM PR_PRODUCTOS P LEFT JOIN PR_MONT_MATERIALES MM ON MM.ID = P.PRD_MONT_MAT_ID "
    "LEFT JOIN PR_MONT_SEXO MS ON MS.ID = P.PRD_MONT_SEX_ID ";
// Columns 0 to 14 are written, 15 is the brand and 16 the photo. A new visible column must go
// before PRD_MAR_ID in kColumnasProducto and raise this number, or Generar would read the brand
// and the photo from the wrong positions.
constexpr int kColumnasVisibles = 15;  // PRD_MAR_ID and FOTO are read, not written

// Both prices leave as Money, whatever numeric type the driver returned; a null stays an empty
// value and not a zero.
QVariant ValorWeb(const QString& campo, const QVariant& v) {
  if (v.isNull()) return {};
  if (campo == QLatin1String("PRD_PVP") || campo == QLatin1String("PRD_PVP_WEB"))
    return QVariant::fromValue(VariantAMoneda(v));
  return v;
}

// One product held between reading and writing. `marca` stays a QVariant so that a product without
// a brand can be told from one with a number; `foto` is empty when the product shows the generic
// picture.
struct TProductoWeb {
  qint64 id = 0;
  QVariant marca;
  QVariantList valores;
  QByteArray foto;
};

// Closes the page begun with Iniciar and turns a false result into an exception, so that Generar
// stops at the first page that fails.
void Guardar(TXML_Exportar& xml, const QString& fichero) {
  if (!xml.Finalizar())
    throw EMensajeUsuario(QStringLiteral("No se ha podido escribir \"%1\".").arg(QDir::toNativeSeparators(fichero)));
}

void GuardarBinario(const QString& fichero, const QByteArray& bytes) {
  QString error;
  if (!Plataforma::GuardarBytes(fichero, bytes, &error))
    throw EMensajeUsuario(QStringLiteral("No se ha podido escribir \"%1\".").arg(QDir::toNativeSeparators(fichero)) +
                          (error.isEmpty() ? QString() : SaltosLinea(1) + error));
}

// mkpath also creates the missing parents and succeeds when the folder already exists.
void CrearCarpeta(const QString& carpeta) {
  if (!QDir().mkpath(carpeta))
    throw EMensajeUsuario(QStringLiteral("No se ha podido crear la carpeta \"%1\".").arg(QDir::toNativeSeparators(carpeta)));
}

// The files the generation owns in a catalogue folder, relative to it.
QStringList FicherosPropios(const QString& carpeta) {
  // These patterns decide what Generar may delete from the catalogue folder. The stylesheets and
  // generic_Montura.jpg are not among them: they are replaced but not removed.
  QStringList r;
  const QDir d(carpeta);
  for (const QString& f : d.entryList({QStringLiteral("PRD_*.xml"), QStringLiteral("MAR_*.xml")}, QDir::Files))
    r << f;
  if (d.exists(QStringLiteral("index.xml"))) r << QStringLiteral("index.xml");
  const QDir img(d.filePath(QStringLiteral("img")));
  // The "img/" prefix makes names from two folders comparable and usable as paths under either
  // one.
  for (const QString& f : img.entryList({QStringLiteral("PRD_*.jpg")}, QDir::Files)) r << QStringLiteral("img/") + f;
  if (img.exists(QStringLiteral("logo.jpg"))) r << QStringLiteral("img/logo.jpg");
  return r;
}

}  // namespace

TCatalogoWeb::TCatalogoWeb(QSqlDatabase bd, QString carpetaWeb, QString carpetaPrograma)
    : bd_(std::move(bd)), carpeta_(std::move(carpetaWeb)), programa_(std::move(carpetaPrograma)) {}

QString TCatalogoWeb::CarpetaPorDefecto() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("Web"));
}

void TCatalogoWeb::Generar(qint64 optica, const QDate& hoy) {
  // The promotion test is inclusive at both ends and compares midnight of `hoy`. A promotion
  // stored from 1 March 00:00 to 15 March 00:00 therefore still applies on the 15th and ends on
  // the 16th.
  const QVariant medianoche = QDateTime(hoy, QTime(0, 0));

  // Everything is read before anything is written.
  QList<TProductoWeb> productos;
  QStringList columnas;
  {
    QSqlQuery q = Consultar(bd_, QLatin1String(kColumnasProducto) + QStringLiteral("WHERE ") + QLatin1String(kCatalogo) +
                                     QStringLiteral(" ORDER BY P.PRD_MODELO, P.PRD_NOMBRE, P.ID"),
                            {medianoche});
    // The XML field names are the query's own column names and aliases, so renaming one in
    // kColumnasProducto changes what the stylesheets receive.
    const QSqlRecord r = q.record();
    for (int c = 0; c < kColumnasVisibles; ++c) columnas << r.fieldName(c);
    while (q.next()) {
      TProductoWeb p;
      p.id = q.value(0).toLongLong();
      for (int c = 0; c < kColumnasVisibles; ++c) p.valores << ValorWeb(columnas[c], q.value(c));
      p.marca = q.value(kColumnasVisibles);
      p.foto = q.value(kColumnasVisibles + 1).toByteArray();
      productos << p;
    }
  }

  TTablaWeb marcas(QStringLiteral("qryMarcas"));
  marcas.campos_ = {QStringLiteral("MAR_ID"), QStringLiteral("PRV_NOMBRE_COMERCIAL"), QStringLiteral("MAR_MARCA"),
                    QStringLiteral("MarcasqryModelos")};
  // Column 3, MarcasqryModelos, is the nested one; its content comes from detalles_.
  marcas.detalle_ = 3;
  {
    // A brand once per supplier of its catalogue frames; its models are those of its catalogue frames.
    QMap<qint64, std::shared_ptr<TTablaWeb>> modelos;
    QSqlQuery m = Consultar(bd_, QStringLiteral("SELECT DISTINCT P.PRD_MAR_ID, P.PRD_MODELO FROM PR_PRODUCTOS P "
                                                "WHERE P.PRD_MAR_ID IS NOT NULL AND P.PRD_MODELO IS NOT NULL AND ") +
                                     QLatin1String(kCatalogo) + QStringLiteral(" ORDER BY 1, 2"),
                            {});
    while (m.next()) {
      // The subscript inserts a null pointer for a brand seen for the first time, and the table is
      // then created in place through the reference.
      auto& t = modelos[m.value(0).toLongLong()];
      if (!t) {
        t = std::make_shared<TTablaWeb>(QStringLiteral("MarcasqryModelos"));
        t->campos_ = {QStringLiteral("PRD_MODELO")};
      }
      t->filas_ << QVariantList{m.value(1)};
    }
    // DISTINCT works on brand and supplier name together, so brand 7 bought from two suppliers
    // with different names gives two rows. The left join keeps a brand whose frames have no
    // supplier, with that name empty.
    QSqlQuery q = Consultar(bd_, QStringLiteral("SELECT DISTINCT M.ID, V.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA FROM PR_PRODUCTOS P "
                                                "JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID "
                                                "LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID WHERE ") +
                                     QLatin1String(kCatalogo) + QStringLiteral(" ORDER BY 2, 3, 1"),
                            {});
    while (q.next()) {
      // The fourth cell only holds the place of the nested field. The detail is appended in the
      // same turn of the loop to keep both lists aligned.
      marcas.filas_ << QVariantList{q.value(0), q.value(1), q.value(2), {}};
      auto t = modelos.value(q.value(0).toLongLong());
      // A brand whose frames all lack a model is missing from `modelos`; it gets an empty table so
      // that its detail is not a null pointer.
      if (!t) {
        t = std::make_shared<TTablaWeb>(QStringLiteral("MarcasqryModelos"));
        t->campos_ = {QStringLiteral("PRD_MODELO")};
      }
      marcas.detalles_ << t;
    }
  }

  // The shop's record without its mail account; the logo as a picture file it names.
  TTablaWeb empresas(QStringLiteral("cdsEmpresas"));
  QByteArray logo;
  {
    // EMP_LOGO must stay the last column: the loop below copies the ones before it, and the
    // picture's bytes are replaced by the path of the file or by an empty value when there is no
    // logo.
    QSqlQuery q = Consultar(bd_, QStringLiteral("SELECT ID, EMP_RUB_ID, EMP_NOMBRE_COMERCIAL, EMP_RAZON_SOCIAL, EMP_CIF, "
                                                "EMP_LOPD_TITULAR, EMP_LOPD_NIF, EMP_DIRECCION, EMP_POBLACION, EMP_PROVINCIA, "
                                                "EMP_CODIGO_POSTAL, EMP_TELF_1, EMP_FAX, EMP_E_MAIL, EMP_URL, EMP_TAR_ID, "
                                                "EMP_LOGO FROM AX_EMPRESAS WHERE ID = ?"),
                            {optica});
    const QSqlRecord r = q.record();
    for (int c = 0; c < r.count(); ++c) empresas.campos_ << r.fieldName(c);
    while (q.next()) {
      QVariantList fila;
      for (int c = 0; c < r.count() - 1; ++c) fila << q.value(c);
      logo = q.value(r.count() - 1).toByteArray();
      fila << (logo.isEmpty() ? QVariant() : QVariant(QStringLiteral("img/logo.jpg")));
      empresas.filas_ << fila;
    }
  }

  // Written into a folder of its own, then moved in: a failure leaves the last catalogue whole.
  const QString nueva = QDir::cleanPath(carpeta_) + QStringLiteral(".nuevo");
  // Clears what an interrupted run may have left. The folder is a sibling, "Web.nuevo" beside
  // "Web"; cleanPath removes a final slash that would otherwise put ".nuevo" inside the catalogue
  // itself.
  QDir(nueva).removeRecursively();
  CrearCarpeta(nueva + QStringLiteral("/img"));
  CrearCarpeta(nueva + QStringLiteral("/xsl"));
  try {
    const QDir n(nueva);
    // One exporter serves all the pages in turn. Each goes through Iniciar, ExportarDataSet and
    // Guardar, in that order, before the next begins.
    TXML_Exportar xml;
    xml.Iniciar(n.filePath(QStringLiteral("index.xml")), QStringLiteral("xsl/index.xsl"));
    xml.ExportarDataSet(marcas);
    xml.ExportarDataSet(empresas);
    Guardar(xml, n.filePath(QStringLiteral("index.xml")));
    if (!logo.isEmpty()) GuardarBinario(n.filePath(QStringLiteral("img/logo.jpg")), logo);

    // Brand pages are gathered while the product pages are written, so their rows keep the order
    // by model and name. A product without a brand gets only its own page.
    QMap<qint64, std::shared_ptr<TTablaWeb>> porMarca;
    for (const TProductoWeb& p : productos) {
      TTablaWeb producto(QStringLiteral("qryProducto"));
      producto.campos_ = columnas;
      producto.filas_ << p.valores;
      const QString pagina = n.filePath(QStringLiteral("PRD_%1.xml").arg(p.id));
      xml.Iniciar(pagina, QStringLiteral("xsl/producto.xsl"));
      xml.ExportarDataSet(producto);
      Guardar(xml, pagina);
      if (!p.foto.isEmpty()) GuardarBinario(n.filePath(QStringLiteral("img/PRD_%1.jpg").arg(p.id)), p.foto);
      if (!p.marca.isNull()) {
        auto& t = porMarca[p.marca.toLongLong()];
        if (!t) {
          t = std::make_shared<TTablaWeb>(QStringLiteral("qryMarca"));
          t->campos_ = columnas;
        }
        t->filas_ << p.valores;
      }
    }
    for (auto it = porMarca.cbegin(); it != porMarca.cend(); ++it) {
      const QString pagina = n.filePath(QStringLiteral("MAR_%1.xml").arg(it.key()));
      xml.Iniciar(pagina, QStringLiteral("xsl/marca.xsl"));
      xml.ExportarDataSet(*it.value());
      Guardar(xml, pagina);
    }

    // The presentation shipped beside the program.
    const QDir prg(programa_);
    // A file that cannot be opened is skipped without an error. The move below handles only what
    // is in the new folder, so a copy already in the catalogue stays.
    for (const QString& h : {QStringLiteral("index.xsl"), QStringLiteral("marca.xsl"), QStringLiteral("producto.xsl")}) {
      QFile f(prg.filePath(QStringLiteral("xsl/") + h));
      if (f.open(QIODevice::ReadOnly)) GuardarBinario(n.filePath(QStringLiteral("xsl/") + h), f.readAll());
    }
    QFile generica(prg.filePath(QStringLiteral("generic_Montura.jpg")));
    if (generica.open(QIODevice::ReadOnly))
      GuardarBinario(n.filePath(QStringLiteral("img/generic_Montura.jpg")), generica.readAll());
  } catch (...) {
    // Nothing in carpeta_ has been touched yet, so dropping the half-written folder is enough to
    // undo the attempt; the exception then goes on to the caller.
    QDir(nueva).removeRecursively();
    throw;
  }

  // Moving in: the program's own files that left the catalogue go; anything else in the folder stays.
  const QDir d(carpeta_);
  // Renaming a file does not create its folder, so both must exist before the move.
  CrearCarpeta(d.filePath(QStringLiteral("img")));
  CrearCarpeta(d.filePath(QStringLiteral("xsl")));
  const QStringList nuevos = FicherosPropios(nueva);
  const QSet<QString> quedan(nuevos.cbegin(), nuevos.cend());
  // If product 12 has sold out, PRD_12.xml and img/PRD_12.jpg are here but not in the new set, and
  // they go. If it only lost its photo, just the picture goes.
  for (const QString& f : FicherosPropios(carpeta_))
    if (!quedan.contains(f) && !QFile::remove(d.filePath(f)))
      throw EMensajeUsuario(QStringLiteral("No se ha podido borrar \"%1\".").arg(QDir::toNativeSeparators(d.filePath(f))));
  // To the catalogue's own files are added the stylesheets and the generic picture. The check for
  // repeats matters: a photo listed twice would fail on its second move, its source being gone.
  QStringList todos = nuevos;
  for (const QString& dir : {QStringLiteral("xsl"), QStringLiteral("img")})
    for (const QString& f : QDir(nueva + QLatin1Char('/') + dir).entryList(QDir::Files))
      if (!todos.contains(dir + QLatin1Char('/') + f)) todos << dir + QLatin1Char('/') + f;
  for (const QString& f : todos) {
    const QString destino = d.filePath(f);
    // QFile::rename does not overwrite, so the old file has to be removed first.
    if (QFile::exists(destino)) QFile::remove(destino);
    if (!QFile::rename(nueva + QLatin1Char('/') + f, destino))
      throw EMensajeUsuario(QStringLiteral("No se ha podido escribir \"%1\".").arg(QDir::toNativeSeparators(destino)));
  }
  QDir(nueva).removeRecursively();
}
