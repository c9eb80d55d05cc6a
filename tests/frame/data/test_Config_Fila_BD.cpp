// The settings row against a real database: defaults of a new row, the column-by-column
// write, the start-up values and the level thresholds read by column name.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "frame/data/Conexion.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "tests/support/BaseDatosPrueba.h"
#include "Version.h"

namespace {

// A copy of the template database (made by the database-creation command) with as many
// connections as the test needs, each opened the way the program opens its own.
class BaseConfig {
 public:
  // The destructor's body runs before the members are destroyed, so these connections are gone
  // before base_ goes.
  ~BaseConfig() {
    for (const QString& n : conexiones_) {
      QSqlDatabase::database(n, false).close();
      QSqlDatabase::removeDatabase(n);
    }
  }
  // An unusable copy of the database hides any later connection error, since nothing else can work
  // without it.
  QString Error() const { return base_.Valida() ? error_ : base_.Error(); }

  // A connection of its own (as a second workstation would have); returns its name.
  QString Conectar(const QString& sufijo) {
    // The object's address and the running count make the name unique, so the same suffix can be
    // used again: each LeerTodo asks for "lectura" and gets a new connection.
    const QString nombre = QStringLiteral("cfg_%1_%2_%3").arg(quintptr(this)).arg(sufijo).arg(conexiones_.size());
    TParametrosConexion p;
    p.database = base_.Ruta();
    p.rol = QStringLiteral("APLICACION");
    QString error;
    if (!AbrirConexion(nombre, p, &error)) error_ = error;
    // The name is recorded and returned even if the open failed. The caller then meets the failure
    // at its first read, and the destructor still clears the name away.
    conexiones_ << nombre;
    return nombre;
  }

  // Runs on the connection of base_ itself, not on one made by Conectar, so a test can change the
  // row behind the back of a TConfiguracion.
  bool Ejecutar(const QString& sql) {
    QSqlQuery q(base_.Conexion());
    return q.exec(sql);
  }

 private:
  TBaseDatosPrueba base_;
  QString error_;
  QStringList conexiones_;
};

// Every column of a freshly read copy, by name (the row as the database holds it now).
QMap<QString, QVariant> LeerTodo(BaseConfig& base) {
  // A new connection and a new copy for every call, so the values come from the database and not
  // from what a writing copy remembers.
  TConfiguracion c(base.Conectar("lectura"));
  QString error;
  EXPECT_TRUE(c.Refrescar(&error)) << error.toStdString();
  QMap<QString, QVariant> todo;
  for (const ColumnaConfig& col : ColumnasConfig()) {
    const QString n = QLatin1String(col.nombre);
    if (col.tipo == TipoColumnaConfig::Carta) {
      QVariant v;
      // Letters go through their own getters; read them with a plain query here.
      QSqlQuery q(QSqlDatabase::database(c.NombreConexion()));
      EXPECT_TRUE(q.exec("SELECT " + n + " FROM AX_CONFIG"));
      if (q.next()) v = q.value(0);
      // A letter may arrive as raw bytes; decoding it as UTF-8 lets it be compared as text like
      // the other columns.
      if (v.typeId() == QMetaType::QByteArray) v = QString::fromUtf8(v.toByteArray());
      todo[n] = v;
    } else {
      todo[n] = c.Valor(n);
    }
  }
  return todo;
}

// The marker keeps a null apart from an empty text, both in the comparisons and in the failure
// messages.
std::string Texto(const QVariant& v) { return v.isNull() ? "<null>" : v.toString().toStdString(); }

void ExpectIguales(const QMap<QString, QVariant>& antes, const QMap<QString, QVariant>& despues,
                   const QString& salvo) {
  // Walking one map is enough, because LeerTodo fills both from the same column list and their
  // keys are equal.
  for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
    // Skips the column that was meant to change. An empty name matches no column, so then all of
    // them are compared.
    if (it.key() == salvo) continue;
    EXPECT_EQ(Texto(it.value()), Texto(despues.value(it.key()))) << "column " << it.key().toStdString();
    // Compared separately so that a stored text that reads "<null>" can't pass for a real null.
    EXPECT_EQ(it.value().isNull(), despues.value(it.key()).isNull()) << "column " << it.key().toStdString();
  }
}

// The fixture's member gives each test a new copy of the template, so what one test writes is not
// seen by the next.
class ConfigFila : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(base.Error().isEmpty()) << base.Error().toStdString(); }
  BaseConfig base;
};

TEST_F(ConfigFila, TableMatchesTheColumnListAndANewRowHasItsDefaults) {
  // The program's column list and the table agree on names and text lengths.
  QSqlQuery q(QSqlDatabase::database(base.Conectar("meta")));
  // Firebird pads its catalogue names with blanks, hence the TRIM, and leaves RDB$NULL_FLAG null
  // for columns that accept nulls, hence the COALESCE. The text length is stored with the field's
  // domain in RDB$FIELDS, which is why the join is needed.
  ASSERT_TRUE(q.exec("SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$CHARACTER_LENGTH, COALESCE(rf.RDB$NULL_FLAG, 0) "
                     "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                     "WHERE rf.RDB$RELATION_NAME = 'AX_CONFIG' ORDER BY rf.RDB$FIELD_POSITION"));
  QStringList enTabla;
  while (q.next()) {
    const QString n = q.value(0).toString();
    enTabla << n;
    // ID is not in the program's list, and this is the extra one in the count after the loop.
    if (n == "ID") continue;
    const auto campo = BuscarColumnaConfig(n);
    ASSERT_TRUE(campo) << "column not in the program's list: " << n.toStdString();
    const ColumnaConfig& c = DatosColumna(*campo);
    if (c.tipo == TipoColumnaConfig::Texto || c.tipo == TipoColumnaConfig::Secreto) {
      EXPECT_EQ(q.value(1).toInt(), c.longitud) << n.toStdString();
    }
    // An empty value for a NOT NULL column would be bound as 0 instead of being refused.
    EXPECT_EQ(q.value(2).toInt() == 1, ColumnaRequerida(*campo)) << n.toStdString();
  }
  // The loop proves that the list knows each table column; the equal count then proves that the
  // list has none the table lacks. With 95 listed columns and ID, the table has 96.
  EXPECT_EQ(enTabla.size(), ColumnasConfig().size() + 1);
  EXPECT_EQ(ColumnasConfig().size(), 95);

  TConfiguracion config(base.Conectar("uno"));
  QString error;
  ASSERT_TRUE(config.Refrescar(&error)) << error.toStdString();
  EXPECT_EQ(config.ID(), 1);
  EXPECT_EQ(config.CFG_RUB_ID(), 1);
  EXPECT_EQ(config.CFG_EMP_ID(), 101);  // the shop made with the database
  EXPECT_EQ(config.CFG_MAX_UBICACIONS(), 100);
  // A new database must carry the version of the program it was built with, so these are compared
  // with the build's own constants and not with fixed numbers.
  EXPECT_EQ(config.CFG_VER_VERSION(), LENTORA_VERSION_MAJOR);
  EXPECT_EQ(config.CFG_VER_SUBVERSION(), LENTORA_VERSION_MINOR);
  EXPECT_EQ(config.CFG_VER_REVISION(), LENTORA_VERSION_PATCH);
  EXPECT_EQ(config.CFG_PAIS(), QString::fromUtf8("España"));
  EXPECT_EQ(config.CFG_STOCK_LENTES_DEPOSITO_ID(), 0);
  EXPECT_EQ(config.CFG_FACTURAR_IVA_X_TIPO_CLIENT(), 0);
  EXPECT_EQ(config.CFG_FACTURAR_IVA_X_TIPO_PROD(), 1);  // exactly one of the two VAT modes
  EXPECT_EQ(config.CFG_MARGEN_POR_DEFECTO(), 100);
  EXPECT_EQ(config.CFG_CLIENTES_PESTANYA(), "Ventas");
  EXPECT_TRUE(config.CFG_PRODUCTOS_ALTA_NIV_ID().isNull());  // open to everyone
  EXPECT_TRUE(config.Valor("CFG_INFORMES_DIARIO_MARGEN").isNull());
  EXPECT_TRUE(config.Valor("CFG_E_MAIL_PEDIDOS_PASSWORD").isNull());
  EXPECT_FALSE(config.CFG_TARIFAS_DISTRIBUCION().isValid());
  // A flag is never empty.
  for (const ColumnaConfig& c : ColumnasConfig()) {
    if (c.tipo != TipoColumnaConfig::Bandera) continue;
    const QVariant v = config.Valor(QLatin1String(c.nombre));
    EXPECT_FALSE(v.isNull()) << c.nombre;
    EXPECT_TRUE(v.toInt() == 0 || v.toInt() == 1) << c.nombre;
  }
  // Two results are told apart here: no value means that the read failed, an empty text means that
  // no letter is stored.
  const auto carta = config.CFG_CARTA_CONTROL_LC(&error);
  ASSERT_TRUE(carta.has_value()) << error.toStdString();
  EXPECT_TRUE(carta->isEmpty());
}

TEST_F(ConfigFila, WritingOneColumnLeavesEveryOtherColumnAsItWas) {
  TConfiguracion config(base.Conectar("escritor"));
  ASSERT_TRUE(config.Refrescar());
  struct Caso {
    const char* columna;
    QVariant valor;
    QString leido;  // as read back
  };
  const QString ene = QString::fromUtf8("Óptica Núñez");
  // The cases run in order on one row, so the margin is first emptied and then set to 3.
  // 123456789012 doesn't fit in 32 bits. The coefficient goes in as text because its 18 digits are
  // more than a double can hold. The time is read back as a date-time, 19:30 on the day
  // FechaNula() gives.
  const Caso casos[] = {
      {"CFG_TICKETS_CONTABILIZAR", 1, "1"},
      {"cfg_mensajes_opt", false, "0"},  // any case of the name, a bool for a flag
      {"CFG_INTERVALO_QUERATOMETRIAS", 9, "9"},
      {"CFG_INFORMES_DIARIO_MARGEN", QVariant(), "<null>"},
      {"CFG_INFORMES_DIARIO_MARGEN", "3", "3"},
      {"CFG_TARIFA_CLIENTE_CORPORATIVO", qint64(123456789012), "123456789012"},
      {"CFG_STOCK_MODIFICAR_NIV_ID", 4, "4"},
      {"CFG_SMS_REMITENTE", ene, ene},
      {"CFG_SMS_LLEIDA_USUARIO", QString(100, QChar(0xF1)), QString(100, QChar(0xF1))},  // full length, non-ASCII
      {"CFG_E_MAIL_PEDIDOS_PASSWORD", "s3cr3t", "s3cr3t"},
      {"CFG_SMS_TEXTO_01", ene + "\nSu encargo está listo.", ene + "\nSu encargo está listo."},
      {"CFG_SUP_COEFICIENTE", "1234567890.12345678", "1234567890.12345678"},
      {"CFG_TARIFAS_DISTRIBUCION", QDateTime(QDate(2024, 3, 5), QTime(10, 30, 15)),
       QDateTime(QDate(2024, 3, 5), QTime(10, 30, 15)).toString(Qt::ISODateWithMs)},
      {"CFG_EMP_HORA_SALIDA_AUTO", QTime(19, 30), QDateTime(FechaNula(), QTime(19, 30)).toString(Qt::ISODateWithMs)},
      {"CFG_CARTA_CONTROL_OPTOMETRICO", "{\\rtf1 Estimado cliente}", "{\\rtf1 Estimado cliente}"},
  };
  QMap<QString, QVariant> antes = LeerTodo(base);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.columna);
    QString error;
    ASSERT_TRUE(config.Escribir(caso.columna, caso.valor, &error)) << error.toStdString();
    // LeerTodo files its values under the names in the column list, so "cfg_mensajes_opt" has to
    // be raised to upper case to be found.
    const QString nombre = QString::fromLatin1(caso.columna).toUpper();
    const QMap<QString, QVariant> despues = LeerTodo(base);
    EXPECT_EQ(Texto(despues.value(nombre)), caso.leido.toStdString());
    ExpectIguales(antes, despues, nombre);
    // Letters are not compared through Valor; the one written here is read through its getter
    // after the loop.
    if (DatosColumna(*BuscarColumnaConfig(nombre)).tipo != TipoColumnaConfig::Carta) {
      EXPECT_EQ(Texto(config.Valor(nombre)), caso.leido.toStdString()) << "the writing copy follows";
    }
    // The next case is compared with the state this one left, otherwise each earlier change would
    // be reported as damage.
    antes = despues;
  }
  // The "?" stands in for a failed read, so a failure can't match the expected text.
  EXPECT_EQ(config.CFG_CARTA_CONTROL_OPTOMETRICO().value_or("?"), "{\\rtf1 Estimado cliente}");

  // The radio groups write several flags in one statement.
  QString error;
  // The two VAT flags swap values together, so no reader finds both set or both clear, as could
  // happen with two separate writes.
  ASSERT_TRUE(config.Escribir({{"CFG_FACTURAR_IVA_X_TIPO_PROD", 0}, {"CFG_FACTURAR_IVA_X_TIPO_CLIENT", 1}}, &error))
      << error.toStdString();
  const QMap<QString, QVariant> despues = LeerTodo(base);
  EXPECT_EQ(despues["CFG_FACTURAR_IVA_X_TIPO_PROD"].toInt(), 0);
  EXPECT_EQ(despues["CFG_FACTURAR_IVA_X_TIPO_CLIENT"].toInt(), 1);
}

// Both copies are read before either writes, so from then on each holds values that the other has
// made stale.
TEST_F(ConfigFila, TwoWorkstationsWritingDifferentColumnsKeepBothChanges) {
  TConfiguracion a(base.Conectar("a"));
  TConfiguracion b(base.Conectar("b"));
  ASSERT_TRUE(a.Refrescar());
  ASSERT_TRUE(b.Refrescar());
  const QMap<QString, QVariant> antes = LeerTodo(base);
  QString error;
  ASSERT_TRUE(a.Escribir("CFG_SMS_REMITENTE", "Optica A", &error)) << error.toStdString();
  // b still holds the row as it was before a's change.
  ASSERT_TRUE(b.Escribir("CFG_MARGEN_POR_DEFECTO", 80, &error)) << error.toStdString();
  // The copy in a still has 100 for CFG_MARGEN_POR_DEFECTO. If this write sent the whole row it
  // would undo the 80 just stored by b, and the check below would fail.
  ASSERT_TRUE(a.Escribir("CFG_VTA_ABRIR_CAJA_AL_TICKET", 1, &error)) << error.toStdString();
  ASSERT_TRUE(b.Escribir("CFG_SMS_TEXTO_02", "Promo", &error)) << error.toStdString();

  QMap<QString, QVariant> despues = LeerTodo(base);
  EXPECT_EQ(despues["CFG_SMS_REMITENTE"].toString(), "Optica A");
  EXPECT_EQ(despues["CFG_MARGEN_POR_DEFECTO"].toInt(), 80);
  EXPECT_EQ(despues["CFG_VTA_ABRIR_CAJA_AL_TICKET"].toInt(), 1);
  EXPECT_EQ(despues["CFG_SMS_TEXTO_02"].toString(), "Promo");
  // The four written columns are put back to their old values in the map, so the comparison below
  // can cover the rest without exceptions.
  for (const char* n : {"CFG_SMS_REMITENTE", "CFG_MARGEN_POR_DEFECTO", "CFG_VTA_ABRIR_CAJA_AL_TICKET", "CFG_SMS_TEXTO_02"})
    despues[n] = antes[n];
  ExpectIguales(antes, despues, QString());

  // Each copy keeps what it read until it is refreshed.
  EXPECT_EQ(b.CFG_SMS_REMITENTE(), "");
  ASSERT_TRUE(b.Refrescar());
  EXPECT_EQ(b.CFG_SMS_REMITENTE(), "Optica A");
}

TEST_F(ConfigFila, BadWritesAreRefusedAndChangeNothing) {
  TConfiguracion config(base.Conectar("malo"));
  ASSERT_TRUE(config.Refrescar());
  // At 51 characters it is too long for its column. It is distinctive enough to search for in the
  // error messages, which must not quote a secret value.
  const QString secreto = QString(51, 'k');
  struct Caso {
    const char* columna;
    QVariant valor;
  };
  // A flag takes 0 or 1, so 2 and null are refused. 1 shifted by 40 is 1099511627776, beyond a
  // 32-bit integer. The coefficient needs a decimal point and at most eight decimals, so "1,5" and
  // the nine decimals of "1.123456789" fail. The last case is a null that has the integer type:
  // converted blindly it would give 0, so it must be refused as empty.
  const Caso casos[] = {
      {"CFG_NO_EXISTE", 1},
      {"ID", 2},
      {"CFG_PAIS = 'x', CFG_RUB_ID", 5},  // a name is looked up, never pasted
      {"CFG_TICKETS_CONTABILIZAR", 2},
      {"CFG_TICKETS_CONTABILIZAR", QVariant()},
      {"CFG_MARGEN_POR_DEFECTO", "abc"},
      {"CFG_MARGEN_POR_DEFECTO", qint64(1) << 40},
      {"CFG_SMS_REMITENTE", QString(51, 'x')},
      {"CFG_E_MAIL_PEDIDOS_PASSWORD", secreto},
      {"CFG_SUP_COEFICIENTE", "1,5"},
      {"CFG_SUP_COEFICIENTE", "1.123456789"},
      {"CFG_TARIFAS_DISTRIBUCION", "ayer"},
      {"CFG_RUB_ID", QVariant()},
      {"CFG_MAX_UBICACIONS", QVariant(QMetaType(QMetaType::Int))},
  };
  const QMap<QString, QVariant> antes = LeerTodo(base);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.columna);
    QString error;
    EXPECT_FALSE(config.Escribir(caso.columna, caso.valor, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(secreto));
  }
  // One bad value in a group writes none of the group.
  QString error;
  // The first value is valid and the second is not, so a write done column by column would leave
  // the first one behind.
  EXPECT_FALSE(config.Escribir({{"CFG_CIERRE_PEDIDOS_VENTA", 1}, {"CFG_CIERRE_FACTURAS_VENTA", 7}}, &error));
  // The same column twice, differing only in case and with opposite values: there is no right one
  // to keep, so the group is refused.
  EXPECT_FALSE(config.Escribir({{"CFG_CIERRE_PEDIDOS_VENTA", 1}, {"cfg_cierre_pedidos_venta", 0}}, &error));
  ExpectIguales(antes, LeerTodo(base), QString());
  // The copy in memory must be as untouched as the row, not only the database.
  EXPECT_EQ(config.CFG_CIERRE_PEDIDOS_VENTA(), 0);
  EXPECT_EQ(config.CFG_RUB_ID(), 1);

  EXPECT_TRUE(EsColumnaSecreta("CFG_E_MAIL_PEDIDOS_PASSWORD"));
  EXPECT_TRUE(EsColumnaSecreta("CFG_SMS_MENSARIO_LICENCIA"));
  EXPECT_FALSE(EsColumnaSecreta("CFG_E_MAIL_PEDIDOS_LOGIN"));
}

TEST_F(ConfigFila, TheRowMustBeThereAndAlone) {
  // This copy was never refreshed, so it has no row to write to and must refuse.
  TConfiguracion sinCargar(base.Conectar("sin"));
  QString error;
  EXPECT_FALSE(sinCargar.Escribir("CFG_MENSAJES_OPT", 1, &error));
  EXPECT_FALSE(error.isEmpty());

  TConfiguracion config(base.Conectar("fila"));
  ASSERT_TRUE(config.Refrescar());
  // A second row makes it unclear which one holds the settings, so the refresh must fail instead
  // of picking one.
  ASSERT_TRUE(base.Ejecutar("INSERT INTO AX_CONFIG (ID) VALUES (2)"));
  error.clear();
  EXPECT_FALSE(config.Refrescar(&error));
  EXPECT_FALSE(error.isEmpty());
  // Removes both rows, to reach the opposite case of an empty table.
  ASSERT_TRUE(base.Ejecutar("DELETE FROM AX_CONFIG"));
  error.clear();
  EXPECT_FALSE(config.Refrescar(&error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(config.CFG_MAX_UBICACIONS(), 100) << "a failed refresh keeps what was read";
  // The text is cleared before each call, so a message found afterwards must come from that call.
  error.clear();
  // The copy still holds a row that the table no longer has. The statement itself can run without
  // error and touch nothing, so success has to be judged by the rows written.
  EXPECT_FALSE(config.Escribir("CFG_MENSAJES_OPT", 0, &error)) << "no row was written";
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(ConfigFila, SessionValuesFromTheRowAndTheStartSwitches) {
  struct Caso {
    const char* nombre;
    qint64 emp, rub, deposito;
    int ivaCliente;
    QStringList parametros;
    qint64 idOptica, idUbicacion, idDeposito;
  };
  // A stored lens store of 0 means the shop in use, after the switches: shop 7 with /EMP_ID=12
  // gives 12 for both. A stored 5 stays 5 even when /emp_id=8 changes the shop. Of /rub_id=4 and
  // /Rub_Id=9 the last wins, and 12345678901234 is cut to its first ten digits, 1234567890.
  const Caso casos[] = {
      {"row only", 7, 3, 0, 0, {}, 7, 3, 7},
      {"central lens store", 7, 3, 5, 1, {}, 7, 3, 5},
      {"shop switch moves the lens store", 7, 3, 0, 0, {"/EMP_ID=12"}, 12, 3, 12},
      {"lower case, last one wins", 7, 3, 5, 0, {"/rub_id=4", "/emp_id=8", "/Rub_Id=9"}, 8, 9, 5},
      {"eighth character not checked", 7, 3, 0, 0, {"/RUB_ID:42"}, 7, 42, 7},
      {"at most ten digits", 7, 3, 0, 0, {"/EMP_ID=12345678901234"}, 1234567890, 3, 1234567890},
      {"other parameters ignored", 7, 3, 0, 0, {"-platform", "offscreen", "/EMPRESA=3", "/RUB"}, 7, 3, 7},
  };
  TConfiguracion config(base.Conectar("sesion"));
  ASSERT_TRUE(config.Refrescar());
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    QString error;
    ASSERT_TRUE(config.Escribir({{"CFG_EMP_ID", caso.emp},
                                 {"CFG_RUB_ID", caso.rub},
                                 {"CFG_STOCK_LENTES_DEPOSITO_ID", caso.deposito},
                                 {"CFG_FACTURAR_IVA_X_TIPO_CLIENT", caso.ivaCliente},
                                 {"CFG_MAX_UBICACIONS", 50},
                                 {"CFG_PAIS", "Portugal"}},
                                &error))
        << error.toStdString();
    // The values are worked out from a copy read anew, so they depend on what was stored and not
    // on the memory of the writing copy.
    TConfiguracion leida(base.Conectar("leida"));
    ASSERT_TRUE(leida.Refrescar());
    const ValoresSesion v = CalcularValoresSesion(leida, caso.parametros);
    EXPECT_TRUE(v.Error.isEmpty()) << v.Error.toStdString();
    EXPECT_EQ(v.IdOptica, caso.idOptica);
    EXPECT_EQ(v.IdUbicacion, caso.idUbicacion);
    EXPECT_EQ(v.IdDepositoLentes, caso.idDeposito);
    EXPECT_EQ(v.IvaPorTipoCliente, caso.ivaCliente == 1);
    EXPECT_EQ(v.MaxUbicaciones, 50);
    EXPECT_EQ(v.PaisConfigurado, "Portugal");
    EXPECT_EQ(leida.CFG_RUB_ID(), caso.rub) << "the switch does not change the stored site";
  }
  // A copy that was never refreshed has no values to start from, and this must be reported as an
  // error instead of giving a session full of zeros.
  EXPECT_FALSE(CalcularValoresSesion(TConfiguracion(base.Conectar("vacia")), {}).Error.isEmpty());
  // A switch without a whole number stops the start with a message naming it.
  for (const QStringList& malos : {QStringList{"/EMP_ID=abc"}, QStringList{"/RUB_ID="}, QStringList{"/rub_id"},
                                   QStringList{"/EMP_ID=5", "/EMP_ID=5x"}}) {
    // In each list the faulty switch is the last entry, which is why the message is searched for
    // malos.last(). In the final list the good /EMP_ID=5 does not make up for the bad one after
    // it.
    const ValoresSesion v = CalcularValoresSesion(config, malos);
    EXPECT_FALSE(v.Error.isEmpty()) << malos.join(' ').toStdString();
    EXPECT_TRUE(v.Error.contains(malos.last())) << v.Error.toStdString();
  }
}

// A stored level is the lowest one allowed in. An empty level column lets everyone in, while a
// column that holds no level admits only level 5.
TEST_F(ConfigFila, LevelThresholdsByColumnName) {
  TConfiguracion config(base.Conectar("niveles"));
  ASSERT_TRUE(config.Refrescar());
  ASSERT_TRUE(config.Escribir("CFG_PRODUCTOS_ALTA_NIV_ID", 4, nullptr));
  ASSERT_TRUE(config.Escribir("CFG_PRECIOS_COSTE_NIV_ID_ACCES", 3, nullptr));
  struct Caso {
    const char* columna;
    bool permite[5];  // levels 1 to 5
  };
  // With 4 stored, levels 4 and 5 pass; with 3 stored, levels 3 to 5 do.
  // CFG_STOCK_MODIFICAR_NIV_ID is not written in this test and keeps the null of a new row.
  // CFG_RUB_ID holds 1, which would admit everyone if it were read as a level, so its row shows
  // that the column's name is checked first.
  const Caso casos[] = {
      {"CFG_PRODUCTOS_ALTA_NIV_ID", {false, false, false, true, true}},
      {"CFG_PRECIOS_COSTE_NIV_ID_ACCES", {false, false, true, true, true}},
      {"CFG_STOCK_MODIFICAR_NIV_ID", {true, true, true, true, true}},  // empty: everyone
      {"CFG_PRODUCTOS_ALTA", {false, false, false, false, true}},      // not a level column
      {"CFG_RUB_ID", {false, false, false, false, true}},
  };
  for (const Caso& caso : casos)
    for (int nivel = 1; nivel <= 5; ++nivel)
      EXPECT_EQ(NivelPermite(config, caso.columna, nivel), caso.permite[nivel - 1])
          << caso.columna << " level " << nivel;
}

}  // namespace
