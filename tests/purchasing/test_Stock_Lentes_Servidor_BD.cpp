// Two workstations moving the same stock lens on a real Firebird server on loopback, the program
// started as a workstation (Lentora.ini naming the server, the application account under its
// role): one corrects the lens's stock in the brand's matrix from 5 to 8 while the other sells
// one of those lenses; the stock is then 7 and the breakdown explains it with a manual entry of 3.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "frame/data/Aperturas.h"
#include "frame/data/Conexion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "products/Productos_Rutinas.h"
#include "purchasing/Proveedor_Marca_Stock.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorFirebird.h"

// Runs one correction against a concurrent sale over separate connections to one server. An
// administrator connection loads the data and reads the results, the program's window makes the
// correction, and a second named connection plays the other workstation. The order matters: the
// window must read 5 before the sale is inserted, and save after it, or the test would not show
// which figure the correction is measured from.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kEmpleado = 9001, kProveedor = 900, kMarca = 9500, kLente = 7007;

class StockLentesServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps settings written during the test in a temporary folder, away from the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    previo_ = QLocale();
    // The checks compare texts such as "-0,25", which need the decimal comma. The previous locale
    // is put back in TearDown.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    QString error;
    // Also fills puesto_, which the workstation's setup and the second connection use further
    // down.
    const QString fichero = TBaseDatosPrueba::EnServidor(servidor_, carpeta_, kAdmin, &puesto_, &error);
    ASSERT_FALSE(fichero.isEmpty()) << error.toStdString();
    optica = Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    Admin("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
          {kEmpleado, optica});
    Admin("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
          "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1)", {kProveedor});
    // The limits are in dioptres: cylinders -1 to 0 give the columns +0,00 to -1,00, and the
    // spheres end at +1.00. The test finds its cell from these bounds, so changing them moves it.
    Admin("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_CRIS_ESF_DESDE, MAR_CRIS_ESF_HASTA, "
          "MAR_CRIS_CIL_DESDE, MAR_CRIS_CIL_HASTA) VALUES (?, ?, 2, 'Orma Stock', -1, 1, -1, 0)", {kMarca, kProveedor});
    Admin("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_PVP, PRD_IVA, "
          "PRD_CRIS_ESFERA, PRD_CRIS_CILINDRO) VALUES (?, ?, 2, ?, ?, 'Orma +0,50 -0,25', 40, 21, 0.5, -0.25)",
          {kLente, optica, kProveedor, kMarca});
    Admin("INSERT INTO PR_CRIS_STOCK_EMPRESA (CSE_PRD_ID, CSE_EMP_ID, CSE_DISPONIBLE) VALUES (?, ?, 1)", {kLente, optica});
    // Five on the shelf since two days ago.
    Admin("INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_FECHA, PEN_UNIDADES, PEN_DESCRIPCION) "
          "VALUES (7, ?, ?, CURRENT_TIMESTAMP - 2, 5, 'Inicial')", {optica, kLente});

    // Has to come before DataModuleCreate, since the data module is pointed at this same folder
    // and starts from it.
    TBaseDatosPrueba::PrepararPuesto(servidor_, carpeta_, fichero, puesto_);
    data_ = std::make_unique<TdmData>();
    data_->SetCarpetaPrograma(carpeta_.path() + QLatin1Char('/'));
    ASSERT_TRUE(data_->DataModuleCreate({"Lentora"})) << r.Textos().join(" | ").toStdString();
    ASSERT_EQ(r.Textos(), QStringList{}) << "messages at the start";
    // The global only borrows the object that rutinas_ owns, so it must be cleared before the
    // owner is reset.
    rutinas_ = std::make_unique<TdmProductos_Rutinas>(nullptr);
    dmProductos_Rutinas = rutinas_.get();
    IdEmpleado = kEmpleado;
    IdOptica = optica;
    NivelSeguridad = 5;
    // With no MDI area the windows are top-level ones, which is where TearDown looks for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // The other workstation, connected as the program connects.
    ASSERT_TRUE(AbrirConexion(kOtro, puesto_, &error)) << error.toStdString();
  }
  // Undone in reverse: windows, then the routines, then the data module, then the named
  // connections. It also runs when an assertion stops SetUp halfway, so each step has to cope with
  // things that were not created.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Widgets closed with a deferred delete would otherwise outlive the modules reset below; this
    // destroys them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dmProductos_Rutinas = nullptr;
    rutinas_.reset();
    data_.reset();
    for (const QString& n : {kAdmin, kOtro}) {
      // The handle is a temporary that ends with the statement, because Qt warns if a connection
      // is removed while a handle or query still uses it. The false avoids opening it just to
      // close it.
      QSqlDatabase::database(n, false).close();
      QSqlDatabase::removeDatabase(n);
    }
    qunsetenv("LENTORA_APP_PASSWORD");
    IdEmpleado = 0;
    QLocale::setDefault(previo_);
  }
  // Values are bound in the order of the question marks. An SQL error is recorded as a test
  // failure but does not stop the test; the query returned then yields no rows.
  QSqlQuery En(const QString& conexion, const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(QSqlDatabase::database(conexion, false));
    if (!q.prepare(sql)) {
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return q;
    }
    for (const QVariant& v : valores) q.addBindValue(v);
    if (!q.exec()) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
  }
  QSqlQuery Admin(const QString& sql, const QVariantList& valores = {}) { return En(kAdmin, sql, valores); }
  // Takes the first column of the first row. Without rows the result is a null QVariant, which
  // toInt() and toLongLong() turn into 0.
  QVariant Valor(const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q = Admin(sql, valores);
    return q.next() ? q.value(0) : QVariant();
  }
  // The procedure's name is quoted because Firebird folds unquoted names to upper case and would
  // not find the mixed-case one.
  int Stock() { return Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {kLente, optica}).toInt(); }
  static void Pulsar(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }

  static inline const QString kAdmin = QStringLiteral("stock_lentes_administrador");
  static inline const QString kOtro = QStringLiteral("stock_lentes_otro_puesto");
  QTemporaryDir ajustes_, carpeta_;
  QLocale previo_;
  TServidorFirebird servidor_;
  TParametrosConexion puesto_;
  TRespondedorPrueba r;
  // Declared after the server, folders and responder, so that these two are destroyed first if
  // TearDown has not already reset them.
  std::unique_ptr<TdmData> data_;
  std::unique_ptr<TdmProductos_Rutinas> rutinas_;
  qint64 optica = 0;
};

TEST_F(StockLentesServidor, UnaCorreccionMientrasOtroPuestoVendeSumaLaDiferencia) {
  auto* f = TfrmProveedor_Marca_Stock::CreateMarca(nullptr, kMarca);
  ASSERT_NE(f, nullptr) << r.Textos().join(" | ").toStdString();
  QApplication::setActiveWindow(f);
  auto* stock = f->findChild<QToolButton*>("btnStock");
  Pulsar(stock);
  // Sphere +0.50 is the third row from the end (+1.00, +0.75 below it), cylinder -0.25 the second column.
  const QModelIndex celda = f->Modelo->index(f->Modelo->rowCount() - 3, 2);
  // Column 0 holds the sphere text, 1 is +0,00 and 2 is -0,25. Header and row text are asserted
  // first so that a shifted layout fails here and not as a wrong stock.
  ASSERT_EQ(f->Modelo->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "-0,25");
  ASSERT_EQ(f->Modelo->index(celda.row(), 0).data().toString(), "+ 0,50");
  EXPECT_EQ(celda.data().toString(), "5");

  // Meanwhile the other workstation sells one of them.
  En(kOtro, "INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_FECHA, VTA_VENTA, VTA_PRESUPUESTO) VALUES (77701, ?, CURRENT_DATE, 1, 0)",
     {optica});
  En(kOtro, "INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_NOMBRE, VPR_UNIDADES) "
            "VALUES (777011, ?, 77701, ?, 'Orma', 1)", {optica, kLente});
  // The server is at 4 while 5 was read in the window. A save that stored 8, or the difference
  // from the current 4, would end at 8; only 8 - 5 = 3 added to 4 gives 7.
  ASSERT_EQ(Stock(), 4);

  // This one counted 8 on the shelf and types it.
  f->gridStock->scrollTo(celda);
  QTest::mouseClick(f->gridStock->viewport(), Qt::LeftButton, {}, f->gridStock->visualRect(celda).center());
  QLineEdit* e = nullptr;
  // The grid can hold several editors of this name, so the visible one is taken.
  for (QLineEdit* x : f->gridStock->findChildren<QLineEdit*>("txtCelda"))
    if (x->isVisible()) e = x;
  ASSERT_NE(e, nullptr);
  // Selects the old text so that the 8 replaces it instead of being added to the 5.
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(e, "8");
  QTest::keyClick(e, Qt::Key_Return);
  QApplication::processEvents();
  Pulsar(f->btnGuardar);
  EXPECT_EQ(r.Textos(), QStringList{});

  // 5 - 1 sold + 3 entered.
  EXPECT_EQ(Stock(), 7);
  QStringList desglose;
  QSqlQuery q = Admin("SELECT ENTRADA_SALIDA, TIPO, UNIDADES, STOCK FROM \"PRD_DesgloseStocks\"(?, ?) ORDER BY FECHA",
                      {kLente, optica});
  while (q.next())
    desglose << q.value(0).toString().trimmed() + " " + q.value(1).toString() + " " + q.value(2).toString() + " " + q.value(3).toString();
  // The last figure of each line is the signed effect on the stock, not a running total: 5 - 1 + 3
  // = 7.
  EXPECT_EQ(desglose, (QStringList{"E 1 5 5", "S 4 1 -1", "E 1 3 3"}));
  // Entry 7 is the one SetUp inserted, so the remaining one is the correction, and it must carry
  // the signed-in employee.
  EXPECT_EQ(Valor("SELECT PEN_EPL_ID FROM PR_ENTRADAS WHERE PEN_ID <> 7").toLongLong(), kEmpleado);
}

}  // namespace
