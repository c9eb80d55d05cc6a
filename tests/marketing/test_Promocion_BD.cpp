// The promotions module on a real database: the vouchers of a sale, of a customer and of a
// mailing, their keys, their undoing and the print data.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <memory>
#include <set>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "marketing/Promocion_Data.h"
#include "marketing/ventanas/Promocion_Imprimir.h"
#include "platform/Errores.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// These keys are also written out as digits in some conditions and expected row texts below, so
// changing a constant means changing those as well.
constexpr qint64 kCliente = 501, kOtroCliente = 502, kEmpleado = 9001;
// One promotion of each kind: a percentage of the sale, a fixed amount and a fixed percentage.
constexpr qint64 kPromoVenta = 5, kPromoFija = 6, kPromoPorcentaje = 7;
const QString kSinPromocion = QStringLiteral("No existe ninguna Promoción definida, debe crearse antes de utilizarla");

// Each test works on seeded rows through the data module dm. Messages to the user are gathered by
// r, and print requests end up in impresos instead of opening a window, so a test can check what
// was written, said and printed.
class Promocion : public ::testing::Test {
 protected:
  // The rows are inserted before the session starts, so it opens on a database that already holds
  // them. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The company's key is read and not assumed, and the expected texts are built from it.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Marta', 'Soler')",
                  {kCliente, optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Joan', 'Puig')",
                  {kOtroCliente, optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kEmpleado, optica});
    // Group 8 is already in the database and is only updated. It and its subgroups all get 21, so
    // the 21.00 expected in the vouchers does not tell which of them it was taken from.
    s.bd.EjecutarAdministrador("UPDATE PR_GRUPOS SET PRG_IVA = 21 WHERE ID = 8");
    // Subgroup 61 marks a sale's voucher and 62 a customer's or a mailing's; 64 is for the credit
    // voucher that the undo test inserts by hand.
    for (const auto& [id, nombre] : {std::pair{61, "Vale de Venta"}, std::pair{62, "Vale de Cliente"},
                                     std::pair{64, "Vale de Abono"}})
      s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (?, 8, ?, 21)",
                    {id, QString::fromUtf8(nombre)});
    // The single-use mark is 0 here, yet the voucher a sale gets from this promotion is expected
    // with 1. Vouchers made for a customer carry the promotion's own mark.
    s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_PORCENTAJE_VENTA, "
                  "PRM_PER_UN_SOLO_USO) VALUES (?, 'Vuelve', 1, 12.5, 0)", {kPromoVenta});
    s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_IMPORTE_FIJO, "
                  "PRM_PER_UN_SOLO_USO, PRM_DESCRIPCION) VALUES (?, 'Primavera', 2, 20, 0, 'No acumulable')",
                  {kPromoFija});
    s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_PORCENTAJE_FIJO, "
                  "PRM_PER_UN_SOLO_USO) VALUES (?, 'Diez', 3, 10, 1)", {kPromoPorcentaje});
    ASSERT_TRUE(s.Iniciar());
    IdEmpleado = kEmpleado;
    // Today is asked of the database, whose CURRENT_DATE also serves in the conditions below.
    hoy = Valor("SELECT CURRENT_DATE FROM RDB$DATABASE").toDate();
    // Takes the place of the print service and notes the three keys as
    // "voucher|mailing|promotion". A null key leaves its place empty, so one voucher reads "123||"
    // and a mailing "|40|6".
    Servicios().Marketing.ImprimirPromocion = [this](const QVariant& vale, const QVariant& mailing,
                                                     const QVariant& promocion) {
      impresos.push_back(QStringLiteral("%1|%2|%3").arg(vale.toString(), mailing.toString(), promocion.toString()));
    };
  }
  // Openings and the current employee are global and outlive the fixture, so they are cleared for
  // the next test.
  void TearDown() override {
    VaciarAperturas();
    IdEmpleado = 0;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  // Counts the rows of group 8 that meet a condition pasted into the SQL as it stands. Without one
  // it counts every voucher, whatever its origin, credit vouchers included.
  int Vales(const QString& condicion = QStringLiteral("1 = 1")) {
    return Valor(QStringLiteral("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_PRG_ID = 8 AND ") + condicion).toInt();
  }
  // The columns a voucher row carries, as one text.
  QString Fila(qint64 id) {
    // Joining a NULL with || makes the whole text NULL, so any column left unset empties the
    // result and the comparison fails. Only the sale's key may be missing, and it then shows as
    // "-".
    return Valor("SELECT ID_EMPRESA || '|' || PRD_PRG_ID || '|' || PRD_PRS_ID || '|' || PRD_MODELO || '|' || PRD_NOMBRE || '|' || "
                 "PRD_MARGEN_COMERCIAL || '|' || PRD_IVA || '|' || PRD_PVC || '|' || PRD_PVP || '|' || PRD_PROM_PRM_ID || '|' || "
                 "PRD_PROM_CLI_ID || '|' || COALESCE(PRD_PROM_VTA_ID, '-') || '|' || PRD_PROM_EPL_ID || '|' || "
                 "PRD_PROM_UN_SOLO_USO || '|' || PRD_PROM_PORCENTAJE_FIJO FROM PR_PRODUCTOS WHERE ID = ?",
                 {id})
        .toString();
  }
  // A column name cannot be a bound parameter, so it is put into the text; the key is still bound.
  QDate Fecha(const char* columna, qint64 id) {
    return Valor(QStringLiteral("SELECT %1 FROM PR_PRODUCTOS WHERE ID = ?").arg(QLatin1String(columna)), {id}).toDate();
  }
  // A mailing (made when missing) and its recipients.
  void Destinatarios(qint64 mailing, int n, qint64 primerCliente = 7000) {
    // Recipients are customers with consecutive keys from primerCliente, created only when
    // missing, so two mailings can share customers by overlapping their ranges.
    if (Valor("SELECT COUNT(*) FROM MA_MAILINGS WHERE MAI_ID = ?", {mailing}).toInt() == 0)
      s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA) "
                    "VALUES (?, ?, 1, 'Mailing', CURRENT_DATE)", {mailing, optica});
    for (int i = 0; i < n; ++i) {
      const qint64 cliente = primerCliente + i;
      if (Valor("SELECT COUNT(*) FROM CL_CLIENTES WHERE ID = ?", {cliente}).toInt() == 0)
        s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, ?, 'Mailing')",
                      {cliente, optica, QStringLiteral("Cliente %1").arg(i + 1)});
      // The key is the mailing × 1000 plus the position, such as 40002 for the third recipient of
      // mailing 40. It stays unique for up to 1000 recipients and one call per mailing.
      s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_ID, MCL_CLI_ID, MCL_MAI_ID) VALUES (?, ?, ?)",
                    {mailing * 1000 + i, cliente, mailing});
    }
  }

  // Declared first, so the session is built before the responder and the data module and destroyed
  // after them.
  TSesionPrueba s;
  TRespondedorPrueba r;
  TdmPromocion_Data dm;
  qint64 optica = 0;
  QDate hoy;
  std::vector<QString> impresos;
};

// A sale's voucher is identified by its sale and promotion together. Asking again finds that row
// and updates its price, date and employee, while a different sale inserts a new one.
TEST_F(Promocion, ASalesVoucherIsMadeOnceAndRepricedToTheSalesNewTotal) {
  const QDate fechaVenta(2024, 1, 31);
  const std::optional<qint64> id =
      dm.CrearPromocionVenta(800, kCliente, kPromoVenta, fechaVenta, Money::FromString("199.90"), true);
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  // 12.5 % counts as 12: 199.90 × 12 / 100 = 23.988 -> 23.99.
  EXPECT_EQ(Fila(*id), QStringLiteral("%1|8|61|Vuelve|Promoción Vuelve (Vta.800)|0|21.00|-23.99|-23.99|5|501|800|9001|1|12.50")
                           .arg(optica));
  // Two dates with two sources: the voucher is dated the day it is made, but its validity runs
  // from the sale's date.
  EXPECT_EQ(Fecha("PRD_PROM_FECHA", *id), hoy);
  EXPECT_EQ(Fecha("PRD_PROM_VALIDEZ", *id), QDate(2024, 2, 29)) << "the sale's date plus one month";
  // The key's last two digits are the site, under the multiplier of 100 in force here.
  EXPECT_EQ(*id % 100, IdUbicacion);
  ASSERT_EQ(impresos.size(), 1u);
  EXPECT_EQ(impresos.back(), QStringLiteral("%1||").arg(*id));

  // Asked again after the sale changed: the warning, the same row re-priced and dated today.
  s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROM_FECHA = '2020-01-01', PRD_PROM_EPL_ID = NULL WHERE ID = ?", {*id});
  // The row's date and employee were spoilt just before, so finding today and 9001 afterwards
  // proves that this call wrote them again. The new price is 50.00 × 12 / 100 = 6.00, negated.
  const std::optional<qint64> otra =
      dm.CrearPromocionVenta(800, kCliente, kPromoVenta, fechaVenta, Money::FromString("50.00"), true);
  ASSERT_EQ(otra, id);
  // The warning informs and does not stop anything: the row is updated and goes to print a second
  // time.
  EXPECT_EQ(r.Textos(), QStringList{QStringLiteral("Aviso: Esta Promoción ya ha sido impresa anteriormente")});
  EXPECT_EQ(Vales(), 1);
  EXPECT_EQ(Valor("SELECT PRD_PVC || '|' || PRD_PVP || '|' || PRD_PROM_EPL_ID FROM PR_PRODUCTOS WHERE ID = ?", {*id})
                .toString(),
            QStringLiteral("-6.00|-6.00|9001"));
  EXPECT_EQ(Fecha("PRD_PROM_FECHA", *id), hoy);
  EXPECT_EQ(Fecha("PRD_PROM_VALIDEZ", *id), QDate(2024, 2, 29));
  ASSERT_EQ(impresos.size(), 2u);
  EXPECT_EQ(impresos.back(), QStringLiteral("%1||").arg(*id));

  // Another sale of the same promotion has a voucher of its own.
  const std::optional<qint64> tercera =
      dm.CrearPromocionVenta(801, kCliente, kPromoVenta, QDate(2025, 1, 31), Money::FromString("10.00"), false);
  ASSERT_TRUE(tercera.has_value());
  EXPECT_NE(*tercera, *id);
  EXPECT_EQ(Fecha("PRD_PROM_VALIDEZ", *tercera), QDate(2025, 2, 28));
  EXPECT_EQ(impresos.size(), 2u) << "not asked to print";
}

// All three ways of making a voucher are asked for promotion 99, which does not exist. The mailing
// is given recipients, so finding no vouchers cannot be put down to an empty mailing.
TEST_F(Promocion, AMissingPromotionWarnsAndWritesNothing) {
  Destinatarios(40, 3);
  const std::vector<std::pair<const char*, std::function<bool()>>> casos = {
      {"sale", [&] { return dm.CrearPromocionVenta(800, kCliente, 99, hoy, Money(10), true).has_value(); }},
      {"customer", [&] { return dm.CrearPromocionCliente(kCliente, 99, true).has_value(); }},
      {"mailing", [&] { return dm.CrearPromocionMailing(40, 99, hoy, true).has_value(); }},
  };
  for (const auto& [nombre, crear] : casos) {
    SCOPED_TRACE(nombre);
    // The messages pile up over the cases, so the count beforehand shows that each attempt adds
    // exactly one.
    const size_t antes = r.Mensajes().size();
    EXPECT_FALSE(crear());
    ASSERT_EQ(r.Mensajes().size(), antes + 1);
    EXPECT_EQ(r.Textos().last(), kSinPromocion);
  }
  EXPECT_EQ(Vales(), 0);
  // Every attempt asked to print, so an empty list shows that the refusal comes before printing.
  EXPECT_TRUE(impresos.empty());
}

// Unlike a sale's voucher, a customer's is never looked up first: the same customer and promotion
// give two rows with different keys and no warning.
TEST_F(Promocion, EveryCustomerRequestMakesANewVoucher) {
  const std::optional<qint64> a = dm.CrearPromocionCliente(kCliente, kPromoFija, true);
  const std::optional<qint64> b = dm.CrearPromocionCliente(kCliente, kPromoFija, false);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(Vales("PRD_PROM_CLI_ID = 501 AND PRD_PROM_PRM_ID = 6"), 2);
  // The "-" stands for no sale, and the percentage the promotion lacks is stored as 0.00 and not
  // as NULL.
  EXPECT_EQ(Fila(*a), QStringLiteral("%1|8|62|Primavera|Promoción Primavera|0|21.00|-20.00|-20.00|6|501|-|9001|0|0.00")
                          .arg(optica));
  EXPECT_EQ(Fecha("PRD_PROM_FECHA", *a), hoy);
  EXPECT_EQ(Fecha("PRD_PROM_VALIDEZ", *a), hoy.addMonths(2));
  // Two vouchers were made but only the first was asked to print, so a single request is expected.
  EXPECT_EQ(impresos, std::vector<QString>{QStringLiteral("%1||").arg(*a)});
  // A percentage-only fixed promotion: priced 0, its percentage carried, single use.
  const std::optional<qint64> c = dm.CrearPromocionCliente(kOtroCliente, kPromoPorcentaje, false);
  ASSERT_TRUE(c);
  EXPECT_EQ(Fila(*c), QStringLiteral("%1|8|62|Diez|Promoción Diez|0|21.00|0.00|0.00|7|502|-|9001|1|10.00").arg(optica));
  EXPECT_EQ(Fecha("PRD_PROM_VALIDEZ", *c), hoy.addMonths(3));
  EXPECT_TRUE(r.Textos().isEmpty());
}

// The vouchers of a mailing are written together, one for each recipient. The second half makes
// one of forty rows fail, to show that the other thirty-nine do not stay behind.
TEST_F(Promocion, FortyMailingVouchersInOneStatementAllOrNone) {
  Destinatarios(40, 40);
  Destinatarios(41, 2, 8000);  // another mailing's recipients get nothing
  // The date passed is deliberately an old one, so a voucher dated from it would be noticed in the
  // checks below.
  const std::optional<int> filas = dm.CrearPromocionMailing(40, kPromoFija, QDate(2020, 5, 1), true);
  ASSERT_EQ(filas, 40);
  EXPECT_EQ(Vales("PRD_PROM_MAI_ID = 40"), 40);
  EXPECT_EQ(Vales(), 40);
  // Forty rows could still hide a repeated customer, so the distinct customers are counted as
  // well.
  EXPECT_EQ(Valor("SELECT COUNT(DISTINCT PRD_PROM_CLI_ID) FROM PR_PRODUCTOS WHERE PRD_PROM_MAI_ID = 40").toInt(), 40);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_PROM_MAI_ID = 40 AND PRD_PRS_ID = 62 AND PRD_PVP = -20 "
                  "AND PRD_PROM_FECHA = CURRENT_DATE AND PRD_PROM_VALIDEZ = ? AND PRD_NOMBRE = 'Promoción Primavera' "
                  "AND PRD_IVA = 21 AND PRD_PROM_EPL_ID = 9001 AND ID_EMPRESA = ?",
                  {hoy.addMonths(2), optica})
                .toInt(),
            40)
      << "dated the day they are made, not the mailing's date";
  // A mailing is printed with one request that carries its key and the promotion's, not with one
  // for each voucher.
  EXPECT_EQ(impresos, std::vector<QString>{QStringLiteral("|40|6")});

  // A trigger that refuses the fortieth recipient's voucher: the statement writes none.
  s.bd.Definir("CREATE EXCEPTION PRUEBA_RECHAZO 'rechazado'");
  // The trigger picks out customer 8039, the last of the forty that start at 8000.
  s.bd.Definir("CREATE TRIGGER PRUEBA_RECHAZA_40 FOR PR_PRODUCTOS BEFORE INSERT AS BEGIN "
               "IF (NEW.PRD_PROM_CLI_ID = 8039) THEN EXCEPTION PRUEBA_RECHAZO; END");
  // Customers 8000 and 8001 already exist from mailing 41 and are reused; the other thirty-eight
  // are created.
  Destinatarios(42, 40, 8000);
  EXPECT_THROW(dm.CrearPromocionMailing(42, kPromoFija, hoy, false), EDatabaseError);
  EXPECT_EQ(Vales("PRD_PROM_MAI_ID = 42"), 0);
  // The total is still the forty of the first mailing, so the failed attempt left nothing under
  // any other key either.
  EXPECT_EQ(Vales(), 40);
}

// Keys made singly and keys made in bulk by a mailing must share one numbering. Three rounds
// alternate both ways under each of two multipliers, so a clash or a key without its site would
// show.
TEST_F(Promocion, KeysOfVouchersMadeOneByOneAndByMailingNeverMeet) {
  const qint64 multiplicador = MaxUbicaciones;
  ASSERT_EQ(multiplicador, 100);
  ASSERT_EQ(IdUbicacion, Valor("SELECT CFG_RUB_ID FROM AX_CONFIG").toLongLong());
  // The settings' multiplier, and a larger one: one-by-one keys and a mailing's keys interleaved.
  for (qint64 m : {multiplicador, qint64(1000)}) {
    SCOPED_TRACE(m);
    // The multiplier is a session global that the key making reads, so it is changed in place and
    // put back after the loop.
    MaxUbicaciones = m;
    // The highest key so far marks where this pass starts, so the counts below take in only its
    // own vouchers.
    const qint64 desde = Valor("SELECT COALESCE(MAX(ID), 0) FROM PR_PRODUCTOS").toLongLong();
    for (int ronda = 0; ronda < 3; ++ronda) {
      // Mailings 50 to 52 serve the first pass and 60 to 62 the second, because a mailing's
      // recipient keys can be inserted only once.
      const qint64 mailing = 50 + ronda + (m == 1000 ? 10 : 0);
      Destinatarios(mailing, 5, 9000 + ronda * 10);
      ASSERT_TRUE(dm.CrearPromocionCliente(kCliente, kPromoFija, false));
      ASSERT_EQ(dm.CrearPromocionMailing(mailing, kPromoFija, hoy, false), 5);
      // The sale number includes m, giving 1000 to 1002 and then 1900 to 1902. A repeated sale
      // would update its earlier voucher and spoil the count.
      ASSERT_TRUE(dm.CrearPromocionVenta(900 + ronda + m, kCliente, kPromoVenta, hoy, Money(100), false));
    }
    // Each round makes 1 + 5 + 1 = 7 vouchers, so three rounds make 21.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE ID > ?", {desde}).toInt(), 21);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE ID > ? AND MOD(ID, ?) = ?", {desde, m, IdUbicacion}).toInt(),
              21)
        << "every key carries the site under the session's multiplier";
  }
  MaxUbicaciones = multiplicador;
  // Both passes together give 2 × 21 different keys.
  EXPECT_EQ(Valor("SELECT COUNT(DISTINCT ID) FROM PR_PRODUCTOS").toInt(), 42);
}

// Undoing a mailing returns how many vouchers it removed. It must go by the mailing's key and by
// whether a sale has taken the voucher, so rows are set up that match on customer and date but
// differ in one of those.
TEST_F(Promocion, UndoingAMailingRemovesExactlyItsUnusedVouchers) {
  Destinatarios(40, 3, 7000);
  ASSERT_EQ(dm.CrearPromocionMailing(40, kPromoFija, hoy, false), 3);
  // The same customers, the same day, other origins: a sale's voucher, a credit voucher, a
  // customer voucher, another mailing's voucher. And one of the mailing's own taken by a sale.
  const qint64 venta = *dm.CrearPromocionVenta(800, 7000, kPromoVenta, hoy, Money(100), false);
  const qint64 cliente = *dm.CrearPromocionCliente(7001, kPromoFija, false);
  // This credit voucher belongs to customer 7002, a recipient of the mailing, and has no mailing
  // key.
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_NOMBRE, PRD_PVP, PRD_PROM_CLI_ID, "
                "PRD_PROM_FECHA) VALUES (77701, ?, 8, 64, 'Vale de abono', -30, 7002, CURRENT_DATE)",
                {optica});
  Destinatarios(41, 1, 7000);
  ASSERT_EQ(dm.CrearPromocionMailing(41, kPromoFija, hoy, false), 1);
  const qint64 usado = Valor("SELECT MIN(ID) FROM PR_PRODUCTOS WHERE PRD_PROM_MAI_ID = 40 AND PRD_PROM_CLI_ID = 7002").toLongLong();
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_FECHA, VTA_CLI_ID) "
                "VALUES (850, ?, 4, 1, 0, CURRENT_DATE, 7002)", {optica});
  // What makes the voucher used is this sale line, whose VPR_PRD_ID points to it; nothing is
  // changed in the voucher's own row.
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP) "
                "VALUES (8501, ?, 850, ?, 'Vale', 1, -20)", {optica, usado});
  // The four vouchers that must survive: the sale's, the customer's, the credit voucher and the
  // used one.
  const QString otros = QStringLiteral("ID IN (%1, %2, 77701, %3)").arg(venta).arg(cliente).arg(usado);

  // Inside a selection run that fails: nothing goes.
  {
    // The undo runs inside this outer transaction and does not commit by itself: it reports 2
    // removed, and the rollback brings the mailing back to 3.
    TTransaccion t(dm.NombreConexion);
    EXPECT_EQ(dm.DeshacerPromocionMailing(40), 2);
    t.Rollback();
  }
  EXPECT_EQ(Vales("PRD_PROM_MAI_ID = 40"), 3);

  EXPECT_EQ(dm.DeshacerPromocionMailing(40), 2);
  EXPECT_EQ(Vales("PRD_PROM_MAI_ID = 40"), 1) << "the voucher a sale took stays";
  EXPECT_EQ(Vales(otros), 4);
  EXPECT_EQ(Vales("PRD_PROM_MAI_ID = 41"), 1);
  // A second undo finds only the used voucher and removes nothing.
  EXPECT_EQ(dm.DeshacerPromocionMailing(40), 0);
}

// Four vouchers exist: two of the mailing, one of the customer and one of the sale. A null key
// means no filter, so no keys at all gives the four, and keys given together must all match.
TEST_F(Promocion, PrintDataMatchesTheKeysGivenWithThePositiveValue) {
  Destinatarios(40, 2, 7000);
  ASSERT_EQ(dm.CrearPromocionMailing(40, kPromoFija, hoy, false), 2);
  const qint64 uno = *dm.CrearPromocionCliente(kCliente, kPromoPorcentaje, false);
  const qint64 venta = *dm.CrearPromocionVenta(800, kCliente, kPromoVenta, hoy, Money::FromString("199.90"), false);
  struct Caso {
    QVariant vale, mailing, promocion;
    int filas;
  } casos[] = {
      {uno, {}, {}, 1},
      {{}, 40, kPromoFija, 2},
      {{}, 40, kPromoPorcentaje, 0},
      {{}, {}, kPromoFija, 2},
      {{}, {}, {}, 4},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.vale.toString().toStdString() + "/" + c.mailing.toString().toStdString() + "/" +
                 c.promocion.toString().toStdString());
    // Opened with no owner, so the pointer here is what deletes the dataset.
    std::unique_ptr<TClientDataSet> ds(AbrirDatosPromocion(nullptr, c.vale, c.mailing, c.promocion));
    EXPECT_EQ(ds->RecordCount(), c.filas);
  }
  std::unique_ptr<TClientDataSet> ds(AbrirDatosPromocion(nullptr, venta, {}, {}));
  ASSERT_EQ(ds->RecordCount(), 1);
  // The row stores -23.99 and the print data gives 23.99; the label further down writes the minus
  // sign itself.
  EXPECT_EQ(ds->FieldByName("PRD_PVP")->AsMoney(), Money::FromString("23.99"));
  EXPECT_EQ(ds->FieldByName("CLI_NOMBRE_COMPLETO")->AsString(), QStringLiteral("Marta Soler"));
  EXPECT_EQ(ds->FieldByName("PRM_CONCEPTO")->AsString(), QStringLiteral("Vuelve"));
  EXPECT_EQ(ds->FieldByName("PRD_PROM_VTA_ID")->AsLargeInt(), 800);
  const TfrxPreparedReport p = PrepararPromocion(*ds);
  EXPECT_TRUE(p.Textos(0).contains(QStringLiteral("DTO. -23,99 €"))) << p.Textos(0).join('|').toStdString();
}

}  // namespace
