// The customer card on a database as the creation command leaves it, before anyone has
// filled a list by hand.
#include "tests/customers/ClientesPrueba.h"
#include "frame/data/Aperturas.h"

namespace {

class ClientesPrimerDia : public TClientesPrueba {
 protected:
  // The first-day rows stay as they are (the shared fixture replaces some of them).
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    ASSERT_TRUE(s.Iniciar());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  static QStringList Textos(QComboBox* c) {
    QStringList t;
    // Blank entries are skipped, so the sizes checked below count the choices a person can read.
    for (int i = 0; i < c->count(); ++i)
      if (!c->itemText(i).isEmpty()) t << c->itemText(i);
    return t;
  }
};

TEST_F(ClientesPrimerDia, CombosOfANewCustomerHaveEntries) {
  auto* f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  EXPECT_TRUE(Textos(f->cmbTratamiento).contains("Sra.")) << Textos(f->cmbTratamiento).join("|").toStdString();
  EXPECT_EQ(Textos(f->cmbIdioma).size(), 7);
  EXPECT_TRUE(Textos(f->cmbTarifa).contains("General"));
  EXPECT_TRUE(Textos(f->cmbTipoFacturacion).contains("Particular"));
  // A new customer speaks the settings row's language.
  EXPECT_EQ(f->cmbIdioma->currentText(), QString::fromUtf8("Español"));
}

TEST_F(ClientesPrimerDia, PostalCodeOfAKnownProvinceFillsProvinceAndCountry) {
  struct Caso {
    const char* cp;
    const char* provincia;  // expected; empty: nothing filled
  };
  // The first two digits pick the province: 08 gives Barcelona, 52 Melilla. 99 belongs to none and
  // 0800 is a digit short, so both leave province and country empty.
  const Caso casos[] = {{"08001", "Barcelona"}, {"28080", "Madrid"}, {"38300", "S.C. de Tenerife"},
                        {"52001", "Melilla"},   {"99001", ""},        {"0800", ""}};
  for (const Caso& c : casos) {
    // A new card for each postal code, so that a province filled by one case cannot pass for the
    // result of the next. The town is typed before the code, which is what shows that the code
    // does not overwrite it.
    auto* f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
    Teclear(f->txtNombre, "Marta");
    Teclear(f->txtPoblacion, "Vic");
    Teclear(f->txtCP, QString::fromLatin1(c.cp));
    EXPECT_EQ(f->txtProvincia->text(), QString::fromUtf8(c.provincia)) << c.cp;
    EXPECT_EQ(f->txtPais->text(), *c.provincia ? QString::fromUtf8("España") : QString()) << c.cp;
    EXPECT_EQ(f->txtPoblacion->text(), "Vic") << c.cp;  // a town typed is kept
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

TEST_F(ClientesPrimerDia, RelativeIsAddedWithAKinshipType) {
  Cliente(9201, "Anna", "Roca Mas");
  // Answers at once with customer 9201 in place of a picker window, which would wait for a person.
  Servicios().Clientes.ElegirCliente = [](QWidget*, std::function<void(qint64, const QString&)> alElegir) { alElegir(9201, "Anna Roca Mas"); };
  auto* f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  Teclear(f->txtNombre, "Jordi");
  r.Respuestas({Respuesta::Si});  // the new customer is saved first
  QStringList tipos;
  // Set before the click that opens the dialog. It copies the first two columns of the list into
  // tipos and then picks index 1, the row checked below as Hijo/Hija.
  r.AlDialogo([&tipos](QDialog* d) {
    auto* g = d->findChild<TGridDatos*>("gridDatos");
    for (int i = 0; i < g->Vista()->model()->rowCount(); ++i)
      tipos << g->Vista()->model()->index(i, 0).data().toString() + g->Vista()->model()->index(i, 1).data().toString();
    return Elegir(d, 1);
  });
  QTest::mouseClick(f->btnAnadirPariente, Qt::LeftButton);
  EXPECT_GE(tipos.size(), 10) << tipos.join("|").toStdString();
  ASSERT_EQ(f->cdsParientes->RecordCount(), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(f->cdsParientes->FieldByName("PTP_PARENTESCO")->AsString(), "Hijo/Hija");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_FALSE(f->HayCambios());
  // The relation stores the kinship by its key, 201, and not by the text shown in the list.
  EXPECT_EQ(Valor("SELECT PAR_TIPO_RELACION FROM CL_RELACIONES_PARENTALES WHERE PAR_CLI_ID_B = 9201").toLongLong(), 201);
  // The service is shared by the whole program, so the replacement must not outlast the test.
  Servicios().Clientes.ElegirCliente = nullptr;
}

}  // namespace
