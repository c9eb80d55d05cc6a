// The price-list file beside the database: the start-up check and the import into the main
// database in one transaction.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QProgressBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "frame/data/Conexion.h"
#include "frame/data/CrearBBDD.h"
#include "frame/data/ScriptSQL.h"
#include "products/Tarifas.h"
#include "products/Tarifas_Actualizar.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {
// The tests put a real price-list database beside the shop's one, set the installed distribution
// date and start the data module, whose start-up check compares that date with the file's and may
// open the import window. TRespondedorPrueba runs that window and records the messages, so a test
// can check the result code, the texts and then the tables. Before Arrancar, the fixture's own
// connection to the file is closed, the installed date is set and the dialog handler is in place.
// This constant is the file's date unless a test passes another to Crear.
const QDateTime kFechaFichero(QDate(2024, 3, 1), QTime(10, 0));

// Builds TARIFAS.DAT in `carpeta` from schema_tarifas/ and a small set of rows: suppliers 100
// (known to the shop) and 5000 (new), and 200 whose lists the shop does not take.
class TFicheroTarifas {
 public:
  // The path is a plain concatenation, so `carpeta` must end with a separator.
  explicit TFicheroTarifas(const QString& carpeta) : ruta_(carpeta + "TARIFAS.DAT") {}
  // Frees the connection name even when a failed ASSERT leaves the test early; otherwise the next
  // fixture would find the name in use. The file itself stays on disk.
  ~TFicheroTarifas() { Cerrar(); }

  // Returns false, with a failure recorded, when the file, the connection or a schema script
  // fails. A failed row insert marks the test as failed inside Ejecutar but does not change the
  // result returned here.
  bool Crear(bool sinProductosLentillas = false, const QDateTime& fecha = kFechaFichero) {
    QString error;
    if (!CrearFicheroBaseDatos(ruta_, "SYSDBA", QString(), &error)) { ADD_FAILURE() << error.toStdString(); return false; }
    TParametrosConexion p;
    p.database = ruta_;
    if (!AbrirConexion(kNombre, p, &error)) { ADD_FAILURE() << error.toStdString(); return false; }
    for (const QString& f : TScriptSQL::FicherosEnOrden(LENTORA_SOURCE_DIR "/schema_tarifas"))
      if (!TScriptSQL::EjecutarFichero(Cn(), f, &error)) { ADD_FAILURE() << error.toStdString(); return false; }
    // The file still opens and keeps its date, so the check starts an import that then meets a
    // missing table. The product inserts further down are skipped for the same flag.
    if (sinProductosLentillas) Ejecutar("drop table TA_LENT_PRODUCTOS");
    // This is the date the start-up check compares with CFG_TARIFAS_DISTRIBUCION in the shop.
    Ejecutar("insert into AX_CONFIG (CFG_ID, CFG_FECHA_DISTRIBUCION) values (1, ?)", {fecha});
    const char* prv = "insert into PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_TARIFA_EN_POSITIVO) values (?, ?, ?, ?)";
    Ejecutar(prv, {100, "Indo Nuevo", "Indo SA", 0});
    Ejecutar(prv, {200, "Essilor", "Essilor SA", 1});
    // The empty PRV_RAZON_SOCIAL matters: after the import the shop is expected to hold the
    // commercial name, 'Lentes Norte', in that column.
    Ejecutar(prv, {5000, "Lentes Norte", "", 0});
    // This row carries its own group, 5. The rows of TA_LENT_MARCAS and TA_CRIS_MARCAS have none
    // here, and the import is expected to give them groups 3 and 2.
    Ejecutar("insert into PR_MARCAS (MAR_ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_REF_FABRICANTE, MAR_COMENTARIOS) "
             "values (7201, 100, 5, 'Estuches', 'EST', 'Comentario largo')");
    Ejecutar("insert into TA_LENT_MARCAS (MAR_ID, MAR_PRV_ID, MAR_MARCA, MAR_REF_FABRICANTE) values (7101, 5000, 'Norte Diaria', 'ND')");
    const char* cris = "insert into TA_CRIS_MARCAS (MAR_ID, MAR_PRV_ID, MAR_DESCRIPCION, MAR_PRODUCTO, MAR_LIBRE_1, MAR_INDICE) values (?, ?, ?, ?, ?, ?)";
    // Brand 7001 is already in the shop, 7002 belongs to the new supplier, and 7003 to the
    // supplier whose lists are not taken. The brand itself must arrive in the three cases; its
    // prices must not for 7003.
    Ejecutar(cris, {7001, 100, "Indo 1.5", "I15", "L1", "1.5"});
    Ejecutar(cris, {7002, 5000, "Norte 1.6", "N16", QVariant(), "1.6"});
    Ejecutar(cris, {7003, 200, "Essilor 1.67", "E167", QVariant(), "1.67"});
    const char* fila = "insert into TA_CRIS_TARIFA (ID, TCT_MAR_ID, TCT_TRA_ID, TCT_CIL_DESDE, TCT_CIL_HASTA, TCT_ESF_DESDE, "
                       "TCT_ESF_HASTA, TCT_DIA_DESDE, TCT_DIA_HASTA, TCT_PVO, TCT_PVP, TCT_IVA, TCT_GRUPO) values (?, ?, ?, 0, -2, -6, 6, ?, ?, ?, ?, 21, 1)";
    // Key 1 is also the key of a price row that SetUp puts in the shop, so importing it has to
    // replace that row. Rows 2 and 3 are new there, and row 4 must be left out because brand 7003
    // belongs to supplier 200.
    Ejecutar(fila, {1, 7001, 1, "65", "65", "18.5", "45.25"});
    Ejecutar(fila, {2, 7002, 1, "65", "65", "20", "50"});
    Ejecutar(fila, {3, 7002, 2, "70", "70", "22", "55"});
    Ejecutar(fila, {4, 7003, 1, "65", "65", "30", "70"});
    const char* sup = "insert into TA_CRIS_SUPLEMENTOS (ID, TCS_PRV_ID, TCS_SUPLEMENTO, TCS_PVP, TCS_PORCENTAJE) values (?, ?, ?, ?, ?)";
    Ejecutar(sup, {11, 100, "Antirreflejante", "12", "2.5"});
    Ejecutar(sup, {12, 200, "Tinte", "8", "0"});
    const char* sxp = "insert into TA_CRIS_SUP_X_MAR (SXP_ID, SXP_MAR_ID, SXP_TCS_ID, SXP_PVP) values (?, ?, ?, ?)";
    // Link 21 joins a brand and a supplement of supplier 100 and must arrive; link 22 does the
    // same for supplier 200 and must not.
    Ejecutar(sxp, {21, 7001, 11, "10"});
    Ejecutar(sxp, {22, 7003, 12, "7"});
    if (!sinProductosLentillas) {
      Producto(57, 5000, "Norte Diaria 30");
      Producto(58, 200, "Essilor Mensual");
    }
    return true;
  }
  // The brand is fixed at 7101, of supplier 5000, whatever `prv` says. Product 58 therefore has a
  // brand of a taken supplier but is itself of supplier 200, and the import is expected to leave
  // it out: the product's own supplier decides.
  void Producto(qint64 id, qint64 prv, const QString& nombre) {
    Ejecutar("insert into TA_LENT_PRODUCTOS (TLE_ID, TLE_PRV_ID, TLE_MAR_ID, TLE_NOMBRE, TLE_UNIDADES, TLE_ESFERA, "
             "TLE_TLR_ID, TLE_PVP) values (?, ?, 7101, ?, 30, -2.5, 3, 25)", {id, prv, nombre});
  }
  // Closes the fixture's own connection to the file.
  void Cerrar() {
    // Makes a second call harmless: the tests close the fixture explicitly and the destructor does
    // so again.
    if (!QSqlDatabase::contains(kNombre)) return;
    { QSqlDatabase cn = Cn(); if (cn.isOpen()) cn.close(); }
    // The inner block above ends the local QSqlDatabase copy first. Qt warns that the connection
    // is still in use if a copy is alive when the name is removed.
    QSqlDatabase::removeDatabase(kNombre);
  }
  // Values bind by position to the question marks, and an invalid QVariant goes in as null. A
  // failed ASSERT returns from this method alone, so the caller carries on with the test already
  // marked as failed.
  void Ejecutar(const QString& sql, const QVariantList& v = {}) {
    QSqlQuery q(Cn());
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant& x : v) q.addBindValue(x);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  }
  // Counts the rows of the file across both taken and not taken suppliers, which is what the
  // progress bar is expected to reach. The rows inserted by Crear add up to 3 + 1 + 1 + 3 + 4 + 2
  // + 2 + 2 = 18. A table that cannot be read adds nothing. It needs the connection, so call it
  // before Cerrar.
  int Filas() {
    int n = 0;
    QSqlQuery q(Cn());
    for (const char* t : {"PR_PROVEEDORES", "PR_MARCAS", "TA_LENT_MARCAS", "TA_CRIS_MARCAS", "TA_CRIS_TARIFA",
                          "TA_CRIS_SUPLEMENTOS", "TA_CRIS_SUP_X_MAR", "TA_LENT_PRODUCTOS"})
      if (q.exec(QString("select count(*) from %1").arg(t)) && q.next()) n += q.value(0).toInt();
    return n;
  }

 private:
  static constexpr const char* kNombre = "fixture_tarifas";
  // Looks the connection up by name, and false keeps the lookup from opening it. No member holds a
  // QSqlDatabase, which would get in the way of removing the connection in Cerrar.
  QSqlDatabase Cn() const { return QSqlDatabase::database(kNombre, false); }
  QString ruta_;
};

// Gives each test its own session with a shop database, prepared so that the file overlaps it in
// part. The helpers set the installed date, start the module and read the tables back.
class TarifasActualizar : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs against an unusable
    // database.
    ASSERT_TRUE(s.bd.Valida());
    // Supplier 100 takes its lists from the file and has an older list in the shop.
    s.bd.Ejecutar("update PR_PROVEEDORES set PRV_ACTUALIZAR_TARIFA = 1 where ID = 100");
    // The fixed price 99 has no counterpart in the file, so it shows whether an update of the
    // brand keeps the shop's own columns.
    s.bd.Ejecutar("insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_PVP_FIJO) values (7001, 100, 2, 'Indo antigua', 99)");
    s.bd.Ejecutar("insert into PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_PVP) values (900, 7001, 40)");
    s.bd.Ejecutar("insert into PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_PVP) values (1, 7001, 41)");
  }
  // A null date is bound as a null of type QDateTime, so the driver still knows the parameter's
  // type.
  void FechaInstalada(const QVariant& fecha) {
    s.bd.Ejecutar("update AX_CONFIG set CFG_TARIFAS_DISTRIBUCION = ?", {fecha.isNull() ? QVariant(QMetaType(QMetaType::QDateTime)) : fecha});
  }
  // Starts the data module with the price-list check installed, as the program does.
  bool Arrancar() {
    // The check must be installed before DataModuleCreate, because it runs during that call. The
    // result tells whether the start succeeded, not the import: it is true after a failed import
    // too.
    s.data = s.NuevoDataModule();
    InstalarComprobacionTarifas(s.data.get());
    return s.data->DataModuleCreate({"Lentora"});
  }
  // Every row of the tables an import writes, to compare the database before and after.
  QStringList Instantanea() {
    QStringList filas;
    // Ordering by key makes two snapshots comparable as plain lists, and the statement put before
    // each row shows which table differs. PR_TARIFAS_FALLIDAS is not among these tables, so what a
    // failed import leaves there does not count as a change.
    for (const char* sql : {"select * from PR_PROVEEDORES order by ID", "select * from PR_MARCAS order by ID",
                            "select * from PR_CRIS_TARIFA order by TAR_ID", "select * from PR_CRIS_SUPLEMENTOS order by SUP_ID",
                            "select * from PR_CRIS_SUP_X_MAR order by SXP_ID", "select * from PR_LENT_PRODUCTOS order by LEN_ID",
                            "select CFG_TARIFAS_DISTRIBUCION from AX_CONFIG"}) {
      QSqlQuery q = s.bd.Ejecutar(sql);
      while (q.next()) {
        QStringList f;
        for (int i = 0; i < q.record().count(); ++i) f << q.value(i).toString();
        filas << QString(sql) + ": " + f.join('|');
      }
    }
    return filas;
  }
  int Contar(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v).toInt(); }

  TSesionPrueba s;
  TdmTarifas tarifas;
};

TEST_F(TarifasActualizar, FicheroMasNuevoSeImportaEnteroConProgreso) {
  TFicheroTarifas f(s.bd.Carpeta());
  ASSERT_TRUE(f.Crear());
  // Taken while the fixture's connection is open; after Cerrar the count would be 0.
  const int total = f.Filas();
  f.Cerrar();
  FechaInstalada(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
  TRespondedorPrueba r;
  int maximo = -1, valor = -1, resultado = -1;
  r.AlDialogo([&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Actualizar Tarifas");
    // Runs the real window, which closes itself when the import ends. The bar is read after exec
    // returns but inside the handler, while the dialog still exists.
    resultado = d->exec();
    auto* barra = d->findChild<QProgressBar*>("pgbProductos");
    maximo = barra->maximum();
    valor = barra->value();
    return resultado;
  });
  ASSERT_TRUE(Arrancar());
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
  EXPECT_EQ(resultado, QDialog::Accepted);
  // The maximum includes rows that are read and then left out, such as the prices of supplier 200,
  // so the bar ends full even when part of the file is not taken.
  EXPECT_EQ(maximo, total);
  EXPECT_EQ(valor, total);
  // The data module read its version again.
  EXPECT_EQ(s.data->Version().tarifasDistribucion.toDateTime(), kFechaFichero);
  EXPECT_EQ(s.bd.Valor("select CFG_TARIFAS_DISTRIBUCION from AX_CONFIG").toDateTime(), kFechaFichero);

  // Suppliers and brands of every row, whether their lists are taken or not.
  EXPECT_EQ(s.bd.Valor("select PRV_NOMBRE_COMERCIAL from PR_PROVEEDORES where ID = 100").toString(), "Indo Nuevo");
  EXPECT_EQ(s.bd.Valor("select PRV_RAZON_SOCIAL from PR_PROVEEDORES where ID = 5000").toString(), "Lentes Norte");
  // A supplier new to the shop comes in with its lists taken, while supplier 200, already there,
  // keeps its 0.
  EXPECT_EQ(Contar("select PRV_ACTUALIZAR_TARIFA from PR_PROVEEDORES where ID = 5000"), 1);
  EXPECT_EQ(Contar("select PRV_ACTUALIZAR_TARIFA from PR_PROVEEDORES where ID = 200"), 0);
  EXPECT_EQ(Contar("select PRV_TARIFA_EN_POSITIVO from PR_PROVEEDORES where ID = 200"), 1);
  EXPECT_EQ(s.bd.Valor("select MAR_MARCA from PR_MARCAS where ID = 7001").toString(), "Indo 1.5");
  EXPECT_EQ(Contar("select MAR_PVP_FIJO from PR_MARCAS where ID = 7001"), 99);  // the shop's own price stays
  // In SQL a null operand makes the whole concatenation null, so this one comparison also fails if
  // one of the three columns was not filled. The file's MAR_PRODUCTO arrives as
  // MAR_REF_FABRICANTE.
  EXPECT_EQ(s.bd.Valor("select MAR_LIBRE_1 || '/' || MAR_REF_FABRICANTE || '/' || MAR_PRG_ID from PR_MARCAS where ID = 7001").toString(), "L1/I15/2");
  EXPECT_EQ(Contar("select MAR_PRG_ID from PR_MARCAS where ID = 7101"), 3);
  EXPECT_EQ(s.bd.Valor("select MAR_COMENTARIOS from PR_MARCAS where ID = 7201").toString(), "Comentario largo");
  EXPECT_EQ(Contar("select count(*) from PR_MARCAS where ID = 7003"), 1);

  // Price rows, supplements and products only for suppliers that take them; old rows replaced.
  EXPECT_EQ(Contar("select count(*) from PR_CRIS_TARIFA"), 3);
  EXPECT_EQ(Contar("select count(*) from PR_CRIS_TARIFA where TAR_ID = 900 or TAR_MAR_ID = 7003"), 0);
  EXPECT_EQ(s.bd.Valor("select TAR_PVO || '/' || TAR_PVP || '/' || TAR_RAN_ID || '/' || TAR_DIA_DESDE || '/' || TAR_CIL_HASTA from PR_CRIS_TARIFA where TAR_ID = 1").toString(),
            "18.5000/45.2500/1/65/-2.00");
  EXPECT_EQ(Contar("select count(*) from PR_CRIS_SUPLEMENTOS"), 1);
  EXPECT_EQ(s.bd.Valor("select SUP_PORCENTAJE from PR_CRIS_SUPLEMENTOS where SUP_ID = 11").toString(), "2.5");
  EXPECT_EQ(Contar("select count(*) from PR_CRIS_SUP_X_MAR where SXP_ID = 21 and SXP_SUP_ID = 11"), 1);
  EXPECT_EQ(Contar("select count(*) from PR_CRIS_SUP_X_MAR"), 1);
  EXPECT_EQ(Contar("select count(*) from PR_LENT_PRODUCTOS"), 1);
  // Product 57 is stored under 5700, its key times 100, and its TLE_TLR_ID becomes LEN_INT_ID.
  EXPECT_EQ(Contar("select LEN_INT_ID from PR_LENT_PRODUCTOS where LEN_ID = 5700"), 3);
}

// The comparison is strict: one second earlier imports, the same date does not. A null date counts
// as older than any file.
TEST_F(TarifasActualizar, SoloUnaFechaAnteriorOVaciaLanzaLaImportacion) {
  TFicheroTarifas f(s.bd.Carpeta());
  ASSERT_TRUE(f.Crear());
  f.Cerrar();
  struct { QVariant instalada; bool importa; } casos[] = {
      {QVariant(), true},
      {kFechaFichero.addSecs(-1), true},
      {kFechaFichero, false},
      {kFechaFichero.addDays(30), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.instalada.toDateTime().toString(Qt::ISODate).toStdString());
    // The cases share one shop database and one file, and an import changes the installed date, so
    // it is set again on each turn.
    FechaInstalada(c.instalada);
    TRespondedorPrueba r;
    int abiertas = 0;
    if (c.importa) r.AlDialogo([&](QDialog* d) { ++abiertas; return d->exec(); });
    ASSERT_TRUE(Arrancar());
    EXPECT_EQ(abiertas, c.importa ? 1 : 0);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
    EXPECT_EQ(s.bd.Valor("select CFG_TARIFAS_DISTRIBUCION from AX_CONFIG").toDateTime(),
              c.importa ? kFechaFichero : c.instalada.toDateTime());
    // The connection to the file must end closed on both paths, after an import and after a check
    // that found nothing to do.
    EXPECT_FALSE(tarifas.CnTarifas().isOpen());
    // Ends this turn's module before the next turn changes the date and starts another.
    s.data.reset();
  }
}

TEST_F(TarifasActualizar, FalloEnLaUltimaFilaDejaLaBaseDeDatosComoEstaba) {
  TFicheroTarifas f(s.bd.Carpeta());
  ASSERT_TRUE(f.Crear());
  // The last contact-lens row has a name longer than the shop's database holds.
  f.Producto(99, 5000, QString(60, 'X'));
  f.Cerrar();
  FechaInstalada(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
  // Taken after the installed date is set, so the comparison below also proves that the date did
  // not advance.
  const QStringList antes = Instantanea();
  TRespondedorPrueba r;
  int resultado = -1;
  r.AlDialogo([&](QDialog* d) { resultado = d->exec(); return resultado; });
  ASSERT_TRUE(Arrancar());
  EXPECT_EQ(resultado, QDialog::Rejected);  // the window closed itself after the failure
  ASSERT_EQ(r.Mensajes().size(), 1u);
  const QString texto = r.Mensajes()[0].texto;
  EXPECT_TRUE(texto.startsWith("No se ha podido actualizar la Tarifa.\nPóngase en contacto con su Servicio Técnico\n"))
      << texto.toStdString();
  // Which table refused which key.
  EXPECT_TRUE(texto.contains("PR_LENT_PRODUCTOS rechaza la fila de clave 9900")) << texto.toStdString();
  // A first failure must not be reported as a repeated one; that text belongs to the second start.
  EXPECT_FALSE(texto.contains("mismo fichero")) << texto.toStdString();
  EXPECT_EQ(Instantanea(), antes);

  // The next start tries again and says it is the same file; the shop's prices stay.
  TRespondedorPrueba r2;
  // A new responder starts with an empty message list, so the count below covers the second start
  // alone.
  r2.AlDialogo([&](QDialog* d) { return d->exec(); });
  ASSERT_TRUE(Arrancar());
  ASSERT_EQ(r2.Mensajes().size(), 1u);
  EXPECT_TRUE(r2.Mensajes()[0].texto.contains("Es el mismo fichero de tarifas (distribución del 01/03/2024 10:00)"))
      << r2.Mensajes()[0].texto.toStdString();
  // The count of failed attempts outlives the undone import: the tables compared by Instantanea
  // are as before, yet this start knows about the earlier one.
  EXPECT_TRUE(r2.Mensajes()[0].texto.contains("intentos fallidos 1")) << r2.Mensajes()[0].texto.toStdString();
  EXPECT_EQ(Instantanea(), antes);
}

TEST_F(TarifasActualizar, MarcaMovidaYClaveReutilizadaSeImportanSinDejarRestos) {
  // In the shop brand 7001 still hangs from supplier 200 (lists not taken); the file moves it
  // to supplier 100 (taken). Keys 1 and 2 of the file are held today by rows of other brands
  // or of the old link, and supplement 11 by supplier 200.
  s.bd.Ejecutar("update PR_MARCAS set MAR_PRV_ID = 200 where ID = 7001");
  s.bd.Ejecutar("insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) values (8000, 200, 2, 'Essilor propia')");
  // Key 2 is also in the file, under brand 7002, so this row must give way although its supplier's
  // lists are not taken. Key 950 in the next line is not in the file and must stay.
  s.bd.Ejecutar("insert into PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_PVP) values (2, 8000, 42)");
  s.bd.Ejecutar("insert into PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_PVP) values (950, 8000, 43)");
  s.bd.Ejecutar("insert into PR_CRIS_SUPLEMENTOS (SUP_ID, SUP_PRV_ID, SUP_SUPLEMENTO) values (11, 200, 'Viejo')");
  TFicheroTarifas f(s.bd.Carpeta());
  ASSERT_TRUE(f.Crear());
  f.Cerrar();
  FechaInstalada(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
  TRespondedorPrueba r;
  int resultado = -1;
  r.AlDialogo([&](QDialog* d) { resultado = d->exec(); return resultado; });
  ASSERT_TRUE(Arrancar());
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
  EXPECT_EQ(resultado, QDialog::Accepted);
  EXPECT_EQ(s.bd.Valor("select CFG_TARIFAS_DISTRIBUCION from AX_CONFIG").toDateTime(), kFechaFichero);
  EXPECT_EQ(Contar("select MAR_PRV_ID from PR_MARCAS where ID = 7001"), 100);
  // Brand 7001 has the file's row only: the old link's rows are gone.
  EXPECT_EQ(s.bd.Valor("select list(TAR_ID || ':' || TAR_PVP) from PR_CRIS_TARIFA where TAR_MAR_ID = 7001").toString(),
            "1:45.2500");
  // Key 2 is the file's now; the rest of supplier 200's prices stay.
  EXPECT_EQ(Contar("select TAR_MAR_ID from PR_CRIS_TARIFA where TAR_ID = 2"), 7002);
  EXPECT_EQ(Contar("select count(*) from PR_CRIS_TARIFA where TAR_ID = 950 and TAR_MAR_ID = 8000"), 1);
  EXPECT_EQ(s.bd.Valor("select SUP_PRV_ID || ':' || SUP_SUPLEMENTO from PR_CRIS_SUPLEMENTOS where SUP_ID = 11").toString(),
            "100:Antirreflejante");
  EXPECT_EQ(Contar("select count(*) from PR_TARIFAS_FALLIDAS"), 0);
}

TEST_F(TarifasActualizar, PrimeraDistribucionTrasCrearSeImportaAunqueSeaAnterior) {
  // A new database: nothing installed, and the empty file creation leaves beside it.
  FechaInstalada(QVariant());
  // With no installed date and no price rows, the shop looks like one that has never imported a
  // list.
  s.bd.Ejecutar("delete from PR_CRIS_TARIFA");
  const QString ruta = s.bd.Carpeta() + "TARIFAS.DAT";
  QString error;
  ASSERT_TRUE(CrearTarifasVacias(ruta, "SYSDBA", "", LENTORA_SOURCE_DIR "/schema_tarifas", &error)) << error.toStdString();
  {
    TRespondedorPrueba r;
    int abiertas = 0;
    r.AlDialogo([&](QDialog* d) { ++abiertas; return d->exec(); });
    ASSERT_TRUE(Arrancar());
    // The empty file opens no window and gives one message instead. The installed date stays null,
    // which is what lets an older file in later.
    EXPECT_EQ(abiertas, 0);
    ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join(" | ").toStdString();
    EXPECT_TRUE(r.Mensajes()[0].texto.startsWith("Todavía no se ha importado ninguna tarifa de cristales"))
        << r.Mensajes()[0].texto.toStdString();
    EXPECT_TRUE(s.bd.Valor("select CFG_TARIFAS_DISTRIBUCION from AX_CONFIG").isNull());
    s.data.reset();
  }
  // The distributor's file, dated a year before the database was made.
  ASSERT_TRUE(QFile::remove(ruta));
  const QDateTime haceUnAno = QDateTime::currentDateTime().addYears(-1);
  // Drops seconds and milliseconds so that the date compares equal after its trip through both
  // databases: 10:42:37.512 becomes 10:42.
  const QDateTime fecha(haceUnAno.date(), QTime(haceUnAno.time().hour(), haceUnAno.time().minute()));
  TFicheroTarifas f(s.bd.Carpeta());
  ASSERT_TRUE(f.Crear(false, fecha));
  f.Cerrar();
  TRespondedorPrueba r;
  int resultado = -1;
  r.AlDialogo([&](QDialog* d) { resultado = d->exec(); return resultado; });
  ASSERT_TRUE(Arrancar());
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
  EXPECT_EQ(resultado, QDialog::Accepted);
  EXPECT_EQ(s.bd.Valor("select CFG_TARIFAS_DISTRIBUCION from AX_CONFIG").toDateTime(), fecha);
  EXPECT_EQ(s.bd.Valor("select PRV_NOMBRE_COMERCIAL from PR_PROVEEDORES where ID = 5000").toString(), "Lentes Norte");
  EXPECT_EQ(Contar("select count(*) from PR_CRIS_TARIFA"), 3);
  EXPECT_EQ(Contar("select count(*) from PR_LENT_PRODUCTOS where LEN_ID = 5700"), 1);
}

TEST_F(TarifasActualizar, FicheroIlegibleAvisaYNoEscribeNada) {
  TFicheroTarifas f(s.bd.Carpeta());
  // The window opens because the file's date can be read; the failure comes later, from the
  // dropped table.
  ASSERT_TRUE(f.Crear(/*sinProductosLentillas=*/true));
  f.Cerrar();
  FechaInstalada(QVariant());
  const QStringList antes = Instantanea();
  TRespondedorPrueba r;
  int resultado = -1;
  r.AlDialogo([&](QDialog* d) { resultado = d->exec(); return resultado; });
  ASSERT_TRUE(Arrancar());
  EXPECT_EQ(resultado, QDialog::Rejected);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  // The message has to name the table that could not be read.
  EXPECT_TRUE(r.Mensajes()[0].texto.contains("TA_LENT_PRODUCTOS")) << r.Textos().join(" | ").toStdString();
  EXPECT_EQ(Instantanea(), antes);
}

TEST_F(TarifasActualizar, SinFicheroAvisaYElArranqueSigue) {
  TRespondedorPrueba r;
  ASSERT_TRUE(Arrancar());
  // The whole list is compared, so a second message would fail the test as well.
  EXPECT_EQ(r.Textos(), QStringList{"No se ha podido conectar con el fichero de Tarifas (TARIFAS.DAT)"});
  EXPECT_FALSE(s.data->TerminarSolicitado());
}

TEST_F(TarifasActualizar, LaVentanaNoSeCierraMientrasImporta) {
  TFicheroTarifas f(s.bd.Carpeta());
  ASSERT_TRUE(f.Crear());
  f.Cerrar();
  TRespondedorPrueba r;
  // Starts as true so that the test fails if the bar never reaches 1 and the attempt to close is
  // never made.
  bool cerrada = true;
  r.AlDialogo([&](QDialog* d) {
    // The cast is unchecked and relies on the import window being the dialog that this start
    // opens.
    auto* frm = static_cast<TfrmTarifas_Actualizar*>(d);
    auto* barra = frm->pgbProductos;
    // Try to close it while rows are being copied.
    QObject::connect(barra, &QProgressBar::valueChanged, d, [&, frm](int v) {
      // The slot runs inside the bar's setValue, so reject() arrives after the first row with the
      // copy still under way. The window must stay visible with its result still 0.
      if (v == 1) { frm->reject(); cerrada = !frm->isVisible() || frm->result() != 0; }
    });
    return d->exec();
  });
  FechaInstalada(QVariant());
  ASSERT_TRUE(Arrancar());
  EXPECT_FALSE(cerrada);
  // The refused close must not cut the import short either: the new date is written when it
  // completes.
  EXPECT_EQ(s.bd.Valor("select CFG_TARIFAS_DISTRIBUCION from AX_CONFIG").toDateTime(), kFechaFichero);
}
}  // namespace

TEST_F(TarifasActualizar, ClavesDeMuchasFilasSeLiberanTodasYNadaMas) {
  // More keys than fit in one statement: 350 more price rows of brand 7001 (supplier 100, taken),
  // whose keys are held in the shop today by brand 8000 of supplier 200 (not taken).
  constexpr int kMas = 350;
  s.bd.Ejecutar("insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) values (8000, 200, 2, 'Essilor propia')");
  // One row more than the file brings: the shop holds keys 1001 to 1351 and the file 1001 to 1350,
  // so 1351 shows whether too much is freed.
  for (int i = 1; i <= kMas + 1; ++i)
    s.bd.Ejecutar("insert into PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_PVP) values (?, 8000, 42)", {1000 + i});
  TFicheroTarifas f(s.bd.Carpeta());
  ASSERT_TRUE(f.Crear());
  // Each price is its key minus 1000, so key 1007 costs 7. The count below can then tell the
  // file's rows from the shop's, priced 42, and from rows given another's price.
  for (int i = 1; i <= kMas; ++i)
    f.Ejecutar("insert into TA_CRIS_TARIFA (ID, TCT_MAR_ID, TCT_TRA_ID, TCT_PVP) values (?, 7001, 1, ?)", {1000 + i, i});
  f.Cerrar();
  FechaInstalada(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
  TRespondedorPrueba r;
  int resultado = -1;
  r.AlDialogo([&](QDialog* d) { resultado = d->exec(); return resultado; });
  ASSERT_TRUE(Arrancar());
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
  EXPECT_EQ(resultado, QDialog::Accepted);
  EXPECT_EQ(Contar("select count(*) from PR_CRIS_TARIFA where TAR_MAR_ID = 7001 and TAR_ID > 1000 and TAR_PVP = TAR_ID - 1000"), kMas);
  // The one key the file does not bring keeps its row of the supplier not taken.
  EXPECT_EQ(Contar("select count(*) from PR_CRIS_TARIFA where TAR_MAR_ID = 8000"), 1);
  // Reads a single value, which is enough because the line above has shown that one row is left:
  // 1000 + 350 + 1 = 1351.
  EXPECT_EQ(Contar("select TAR_ID from PR_CRIS_TARIFA where TAR_MAR_ID = 8000"), 1000 + kMas + 1);
}
