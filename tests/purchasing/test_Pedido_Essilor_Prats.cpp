// Essilor's "Opsys.bus" and Prats' import line byte for byte against files written by hand from
// the record tables, the encoders as a table under a Spanish locale, and the orders refused
// before anything is written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "purchasing/fabricantes/essilor/Pedido_Essilor.h"
#include "purchasing/fabricantes/prats/Pedido_Prats.h"

namespace {

// Opened without text translation, so CR and LF bytes reach the comparison as they are. A file
// that cannot be opened gives a readable marker, which shows up in the failed comparison instead
// of an empty value.
QByteArray Leer(const QString& fichero) {
  QFile f(fichero);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

// Runs each test with Spanish as the default locale, where 1.25 is formatted as "1,25". An encoder
// that relied on the default locale would then differ from the expected bytes.
class ConComa : public ::testing::Test {
 protected:
  void SetUp() override {
    // A default-constructed QLocale copies the current default, which must be taken before it is
    // replaced; TearDown puts it back.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  }
  void TearDown() override { QLocale::setDefault(previo_); }
  // Takes the whole path of an order: fill, write to the temporary folder, read back the bytes.
  QByteArray Essilor(const TDatosPedidoEssilor& datos) {
    TPedidoEssilor p;
    p.Rellenar(datos);
    const QString f = QDir(dir_.path()).filePath("Opsys.bus");
    p.GuardarFichero(f, pagina_);
    return Leer(f);
  }
  QLocale previo_;
  QTemporaryDir dir_;
  const TPaginaCodigos pagina_{"WINDOWS-1252"};
};

// Holds only the shop's data; each test adds the lenses, as lineas is left untouched here.
TDatosPedidoEssilor Tienda() {
  TDatosPedidoEssilor d;
  d.cuenta = "E5544";
  d.nombre = "Optica Sol";
  d.direccion = "Calle Mayor 1";
  d.codigoPostal = "28001";
  d.poblacion = "Madrid";
  return d;
}

// Shares sale 1501 with Izquierda, since an order mixing sales is refused. Its supplements cover
// three different leading numbers and one entry with an empty code.
TLineaPedidoEssilor Derecha() {
  TLineaPedidoEssilor l;
  l.nombre = "Derecha";
  l.venta = 1501;
  l.codigo = "ORMA15";
  l.derecho = true;
  l.diametro = 70;
  l.eje = 90;
  l.cilindro = -0.5;
  l.esfera = -1.25;
  l.adicion = 2.0;
  l.subgrupo = 7;
  l.material = 1;
  l.suplementos = {{1, "HC", "Endurecido"}, {2, "GR", "Gris"}, {3, "AR", "Antirreflejo"}, {1, "", "Sin código"}};
  return l;
}

// Does not set derecho, eje or cilindro, so their defaults are what the written file shows for
// this lens.
TLineaPedidoEssilor Izquierda() {
  TLineaPedidoEssilor l;
  l.nombre = "Izquierda";
  l.venta = 1501;
  l.codigo = "ORMA15";
  l.diametro = 70;
  l.esfera = -1.0;
  l.adicion = 2.0;
  l.subgrupo = 5;
  l.material = 3;
  l.suplementos = {{1, "HC", "Endurecido"}, {1, "UV", "Filtro UV"}};
  return l;
}

TEST_F(ConComa, EssilorWritesTheJobWithItsSupplementsInTheirTagRanges) {
  TDatosPedidoEssilor d = Tienda();
  d.lineas = {Derecha(), Izquierda()};
  EXPECT_EQ(Essilor(d), Leer(PURCHASING_DATOS "/essilor_gafa.txt"));
}

TEST_F(ConComa, EssilorRightLensOnlyIsSingleVisionWithoutAxisAndAZeroDiameter) {
  TDatosPedidoEssilor d = Tienda();
  // Diameter, axis, cylinder and addition stay at their defaults, and no left lens is added.
  TLineaPedidoEssilor l;
  l.venta = 1501;
  l.codigo = "ORMA15";
  l.derecho = true;
  l.esfera = 0.5;
  l.subgrupo = 5;
  d.lineas = {l};
  EXPECT_EQ(Essilor(d), Leer(PURCHASING_DATOS "/essilor_solo_derecha.txt"));
}

TEST_F(ConComa, EssilorOrdersThatWouldShiftOrOverrunTheFileAreRefusedNamingTheSale) {
  // Each case spoils a valid pair in one respect and gives a fragment that the refusal must
  // contain.
  struct Caso {
    const char* nombre;
    std::function<void(TDatosPedidoEssilor&)> cambiar;
    const char* texto;
  };
  const Caso casos[] = {
      {"two sales", [](TDatosPedidoEssilor& d) { d.lineas[1].venta = 1502; }, "varias Ventas (1501, 1502)"},
      {"four treatments",
       [](TDatosPedidoEssilor& d) {
         d.lineas[0].suplementos = {{1, "A", "a"}, {1, "B", "b"}, {1, "C", "c"}, {1, "D", "d"}};
       },
       "Venta 1501: una lente lleva más de 3 tratamientos"},
      {"six others",
       [](TDatosPedidoEssilor& d) {
         // Cleared first so that only the six new entries, O0 to O5, count against the limit of
         // five.
         d.lineas[0].suplementos.clear();
         for (int i = 0; i < 6; ++i) d.lineas[0].suplementos.push_back({7, "O" + QString::number(i), "x"});
       },
       "Venta 1501: una lente lleva más de 5 suplementos"},
      {"two right lenses", [](TDatosPedidoEssilor& d) { d.lineas[1].derecho = true; }, "lado derecho"},
      {"sphere overflow", [](TDatosPedidoEssilor& d) { d.lineas[0].esfera = -100.25; }, "Esfera"},
      {"bar in a name", [](TDatosPedidoEssilor& d) { d.direccion = "Mayor 1|2"; }, "Dirección"},
      {"line break in a supplement",
       [](TDatosPedidoEssilor& d) { d.lineas[1].suplementos = {{1, "HC", "Endu\nrecido"}}; }, "Tratamiento"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Rebuilt in each round, so one case's change cannot carry over to the next.
    TDatosPedidoEssilor d = Tienda();
    d.lineas = {Derecha(), Izquierda()};
    c.cambiar(d);
    const QString f = QDir(dir_.path()).filePath("Opsys.bus");
    // All cases share one file name; a file left by an earlier case would spoil the existence
    // check below.
    QFile::remove(f);
    try {
      // Filling and writing are both inside the try, as the refusal may come from either step.
      TPedidoEssilor p;
      p.Rellenar(d);
      p.GuardarFichero(f, pagina_);
      ADD_FAILURE() << "written";
    } catch (const EFicheroPedido& e) {
      EXPECT_TRUE(e.Mensaje().contains(QString::fromUtf8(c.texto))) << e.Mensaje().toStdString();
    }
    // A refusal must also leave no file behind, not even a partly written one.
    EXPECT_FALSE(QFile::exists(f));
  }
}

TEST_F(ConComa, PratsEncodersKeepNoSignNorSeparatorAndRefuseWhatDoesNotFit) {
  struct Caso {
    std::optional<double> valor;
    int ancho, decimales;
    const char* texto;  // null: refused
    QChar signo;
  };
  // The number is scaled by its decimals and padded with zeros, with the sign kept apart: -0.75
  // with width 3 and 2 decimals becomes 75, then "075" and '-'. With the same format 10.0 becomes
  // 1000, four digits, and is refused. Zero counts as '+', and a missing value gives blanks for
  // both digits and sign.
  const Caso casos[] = {
      {-0.75, 3, 2, "075", u'-'}, {1.5, 4, 2, "0150", u'+'}, {0.0, 3, 2, "000", u'+'},
      {std::nullopt, 3, 2, "   ", u' '}, {-10.25, 4, 2, "1025", u'-'}, {2.25, 3, 2, "225", u'+'},
      {-100.0, 4, 2, nullptr, u'-'}, {10.0, 3, 2, nullptr, u'+'}, {70, 3, 0, "070", u'+'},
  };
  for (const Caso& c : casos) {
    // -999 only labels the case without a value in the failure trace.
    SCOPED_TRACE(c.valor ? *c.valor : -999);
    // Checked for refused values too, as the sign does not depend on the width.
    EXPECT_EQ(SignoPrats(c.valor), c.signo);
    if (c.texto)
      EXPECT_EQ(NumeroPrats("Campo", c.valor, c.ancho, c.decimales), QString::fromLatin1(c.texto));
    else
      EXPECT_THROW(NumeroPrats("Campo", c.valor, c.ancho, c.decimales), EFicheroPedido);
  }
}

// Fixes the sale at 1501, which the refusal messages are expected to name.
TLentePrats LentePrats(const char* ref, qint64 diametro, std::optional<qint64> eje, std::optional<double> cil,
                       std::optional<double> esf, std::optional<double> add) {
  return {1501, "Marca", ref, diametro, eje, cil, esf, add};
}

TEST_F(ConComa, PratsLineOfAPair) {
  // A fixed moment keeps the line the same on every run.
  const QDateTime ahora(QDate(2024, 3, 5), QTime(17, 42, 9));
  // The Part's lens example, then a reference of twelve digits, no axis, no cylinder, −10.25.
  const QByteArray l = LineaPrats("P123", ahora, LentePrats("4711", 70, 5, -0.75, 1.5, 2.25),
                                  LentePrats("123456789012", 65, std::nullopt, std::nullopt, -10.25, std::nullopt),
                                  pagina_);
  // The length is checked first and without the line end, which LineaPrats does not add; the
  // comparison below appends CR and LF to match the file.
  ASSERT_EQ(l.size(), 487);
  EXPECT_EQ(l + "\r\n", Leer(PURCHASING_DATOS "/prats_gafa.txt"));
}

TEST_F(ConComa, PratsRefusesWhatWouldReachTheMakerShiftedOrCut) {
  const QDateTime ahora(QDate(2024, 3, 5), QTime(17, 42));
  // Passed as the first lens in every case, so a refusal can only come from the second.
  const TLentePrats buena = LentePrats("4711", 70, 5, -0.75, 1.5, 2.25);
  // The references fail for a hyphen and for being empty. The numbers are too large for their
  // fields: a sphere of -10.25 is accepted in the pair above, while -100 has one digit more.
  const std::pair<TLentePrats, const char*> casos[] = {
      {LentePrats("47-11", 70, 5, 0, 0, 0), "no es un número entero"},
      {LentePrats("", 70, 5, 0, 0, 0), "no es un número entero"},
      {LentePrats("4711", 70, 5, 0, -100, 0), "Esfera"},
      {LentePrats("4711", 70, 5, 0, 0, 10), "Adición"},
      {LentePrats("4711", 1000, 5, 0, 0, 0), "Diámetro"},
  };
  for (const auto& [mala, texto] : casos) {
    SCOPED_TRACE(texto);
    try {
      LineaPrats("P123", ahora, buena, mala, pagina_);
      ADD_FAILURE() << "written";
    } catch (const EFicheroPedido& e) {
      EXPECT_TRUE(e.Mensaje().contains(QString::fromUtf8(texto))) << e.Mensaje().toStdString();
      // The field's name alone is not enough: the message must open with the sale it belongs to.
      EXPECT_TRUE(e.Mensaje().startsWith("Venta 1501")) << e.Mensaje().toStdString();
    }
  }
}

}  // namespace
