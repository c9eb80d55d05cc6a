// The recipient data of a mailing's letters on a real database: which rows, in which order, the
// examination each customer's letter quotes (the same one the selection takes), the settings row
// whatever its key, and the merge fields delivered with the database.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTextDocument>
#include <memory>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "marketing/Mailings_Combinar.h"
#include "marketing/Mailings_Seleccion.h"
#include "platform/Errores.h"
#include "tests/support/SesionPrueba.h"

using namespace Mailings;

namespace {

// The keys do not follow the surnames, so sorting by key would give a different list. kOtro has
// the surname Aaron and would come first if the other mailing's recipients slipped in.
constexpr qint64 kZamora = 611, kAlba = 612, kBlanco = 613, kOtro = 614;
constexpr qint64 kMailing = 4601, kOtroMailing = 4602;

// Every test reads the same small set of customers, examinations and recipients, mostly through
// Datos(), which opens the letter data for kMailing. The data is built so that wrong orderings and
// wrong joins give visibly different results.
class MailingsCombinarBD : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Centro', EMP_TELF_1 = '944000000' WHERE ID = ?",
                  {optica});
    // No WHERE clause: the intervals are set whatever the key of the settings row.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_INTERVALO_OPTOMETRIAS = 18, CFG_INTERVALO_QUERATOMETRIAS = 6");
    auto cliente = [&](qint64 id, const char* nombre, const char* apellidos, const QVariant& nacimiento) {
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_OCULTO, CLI_MOVIL, CLI_FECHA_NAC) "
                    "VALUES (?, ?, ?, ?, 0, '600111222', ?)",
                    {id, optica, QString::fromUtf8(nombre), QString::fromUtf8(apellidos), nacimiento});
    };
    cliente(kZamora, "Ana", "Zamora", QDate(1980, 3, 2));
    // A null that still carries the date type. Alba also has no examinations, so the columns that
    // depend on them must come out null.
    cliente(kAlba, "Luis", "Alba", QVariant(QMetaType(QMetaType::QDate)));
    cliente(kBlanco, "Eva", "Blanco", QDate(1999, 12, 31));
    cliente(kOtro, "Otro", "Aaron", QDate(1970, 1, 1));
    auto optometria = [&](qint64 id, qint64 cliente, const QVariant& fecha, const QDate& proxima) {
      s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA, OPT_PROXIMA_VISITA) VALUES (?, ?, ?, ?, ?)",
                    {id, optica, cliente, fecha, proxima});
    };
    // Ana: two examinations of the same moment (the greater key is the latest) and an older one
    // with a greater key still; an undated one is older than any dated one.
    optometria(821, kZamora, QDateTime(QDate(2024, 5, 10), QTime(10, 0)), QDate(2025, 3, 7));
    // Same moment as 821, so only the greater key makes this one the latest. Its next visit, 8
    // November 2025, is what Ana's letter must quote.
    optometria(822, kZamora, QDateTime(QDate(2024, 5, 10), QTime(10, 0)), QDate(2025, 11, 8));
    optometria(830, kZamora, QDateTime(QDate(2023, 1, 1), QTime(9, 0)), QDate(2024, 1, 1));
    // It has the greatest key of the four and no date. Choosing by key alone, or sorting nulls as
    // the newest, would pick this one and quote February 2026.
    optometria(831, kZamora, QVariant(QMetaType(QMetaType::QDateTime)), QDate(2026, 2, 2));
    // 841 is inserted before 840 with the same date, so taking the last row inserted would give
    // the wrong one. The greater key must win.
    s.bd.Ejecutar("INSERT INTO CL_QUERATOMETRIAS (ID, ID_EMPRESA, QUE_CLI_ID, QUE_FECHA, QUE_PROXIMA_VISITA) VALUES "
                  "(841, ?, ?, '2024-06-01', '2024-12-24')", {optica, kZamora});
    s.bd.Ejecutar("INSERT INTO CL_QUERATOMETRIAS (ID, ID_EMPRESA, QUE_CLI_ID, QUE_FECHA, QUE_PROXIMA_VISITA) VALUES "
                  "(840, ?, ?, '2024-06-01', '2024-09-01')", {optica, kZamora});
    for (qint64 m : {kMailing, kOtroMailing})
      s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA) "
                    "VALUES (?, ?, 1, 'Prueba', CURRENT_DATE)", {m, optica});
    // Recipients in the order they were added: Zamora, then Blanco twice (two rows), then Alba.
    for (qint64 c : {kZamora, kBlanco, kAlba, kBlanco})
      s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID) VALUES (?, ?)", {kMailing, c});
    // The only recipient of the second mailing, there to show that the list is limited to the
    // mailing asked for.
    s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID) VALUES (?, ?)", {kOtroMailing, kOtro});
    ASSERT_TRUE(s.Iniciar());
  }

  // The unique_ptr deletes the dataset when the test body ends, while the session in s is still
  // alive.
  std::unique_ptr<TClientDataSet> Datos(qint64 mailing = kMailing) {
    return std::unique_ptr<TClientDataSet>(AbrirDatosCarta(nullptr, optica, mailing));
  }
  // Nulls become "<null>" so that they cannot be confused with an empty string.
  static QString Texto(TClientDataSet& d, const char* columna) {
    const QVariant v = d.FieldByName(QString::fromLatin1(columna))->Value();
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
  }

  TSesionPrueba s;
  qint64 optica = 0;
};

TEST_F(MailingsCombinarBD, OneRowPerRecipientBySurnameThenByRecipient) {
  auto d = Datos();
  // Both the names and their order must match the declared list of columns.
  EXPECT_EQ(d->FieldNames(), ColumnasDatosCarta());
  QList<qint64> ids;
  QList<qint64> recipientes;
  for (d->First(); !d->Eof(); d->Next()) ids << d->FieldByName("ID")->Value().toLongLong();
  // Blanco appears twice because she has two recipient rows, which are not merged into one. Zamora
  // appears once, although she has four optometries and two keratometries, so the examinations
  // must not multiply the rows.
  EXPECT_EQ(ids, (QList<qint64>{kAlba, kBlanco, kBlanco, kZamora})) << "the other mailing's customer is not there";
}

TEST_F(MailingsCombinarBD, TheLetterQuotesTheLatestExaminationAndTheDateParts) {
  auto d = Datos();
  // Texto() reads the current row, so the dataset is placed on the customer first.
  ASSERT_TRUE(d->Locate("ID", kZamora));
  // Optometry 822: same moment as 821, greater key; 830 and 831 are older.
  EXPECT_EQ(Texto(*d, "OPT_PROXIMA_VISITA_DIA"), "8");
  EXPECT_EQ(Texto(*d, "OPT_PROXIMA_VISITA_MES"), "11");
  EXPECT_EQ(Texto(*d, "OPT_PROXIMA_VISITA_ANO"), "2025");
  // Keratometry 841 over 840 (same date).
  EXPECT_EQ(Texto(*d, "QUE_PROXIMA_VISITA_DIA"), "24");
  EXPECT_EQ(Texto(*d, "QUE_PROXIMA_VISITA_MES"), "12");
  // Born on 2 March 1980: the parts are plain numbers without a leading zero, "2" and not "02".
  EXPECT_EQ(Texto(*d, "CLI_FECHA_NAC_DIA"), "2");
  EXPECT_EQ(Texto(*d, "CLI_FECHA_NAC_MES"), "3");
  EXPECT_EQ(Texto(*d, "CLI_FECHA_NAC_ANO"), "1980");
  EXPECT_EQ(Texto(*d, "CLI_MOVIL_CLAVE"), "600111222");
  EXPECT_EQ(Texto(*d, "CFG_INTERVALO_OPTOMETRIAS"), "18");
  EXPECT_EQ(Texto(*d, "CFG_INTERVALO_QUERATOMETRIAS"), "6");
  EXPECT_EQ(Texto(*d, "EMP_NOMBRE_COMERCIAL"), "Óptica Centro");
  EXPECT_EQ(Texto(*d, "EMP_TELF_1"), "944000000");
  // Alba has no examinations and no birth date, yet his row must still be in the data, with nulls
  // in those columns.
  ASSERT_TRUE(d->Locate("ID", kAlba));
  for (const char* c : {"OPT_PROXIMA_VISITA_MES", "QUE_PROXIMA_VISITA_DIA", "CLI_FECHA_NAC_ANO"})
    EXPECT_EQ(Texto(*d, c), "<null>") << c;
}

TEST_F(MailingsCombinarBD, TheSelectionTakesTheSameExamination) {
  // The selection's statement with one condition on the examination it joins.
  const QString sql = SentenciaMailing(kOtroMailing, {QStringLiteral("(CL_OPTOMETRIAS.ID = 822)")}).join(' ');
  s.bd.Ejecutar(sql);
  // Exactly one: she is added, and her several examinations do not add her more than once.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CL_MAILINGS WHERE MCL_MAI_ID = ? AND MCL_CLI_ID = ?", {kOtroMailing, kZamora}).toInt(), 1);
}

TEST_F(MailingsCombinarBD, ASettingsRowWithAnotherKeyKeepsTheListAndItsIntervals) {
  // The key is changed after the session has started and before the data is opened.
  s.bd.EjecutarAdministrador("UPDATE AX_CONFIG SET ID = 7");
  auto d = Datos();
  // All four recipients remain. A join tied to a fixed settings key would lose the rows or leave
  // their intervals null.
  EXPECT_EQ(d->RecordCount(), 4);
  ASSERT_TRUE(d->Locate("ID", kBlanco));
  EXPECT_EQ(Texto(*d, "CFG_INTERVALO_OPTOMETRIAS"), "18");
}

TEST_F(MailingsCombinarBD, EveryMergeFieldDeliveredNamesAColumnOfTheData) {
  const std::vector<TCampoCarta> campos = CamposCartaDataModule();
  ASSERT_FALSE(campos.empty());
  // Checked both ways: no delivered field lacks a column here, and the loop below requires a
  // delivered field for each column.
  EXPECT_TRUE(CamposSinColumna(campos, ColumnasDatosCarta()).isEmpty())
      << CamposSinColumna(campos, ColumnasDatosCarta()).join(',').toStdString();
  QStringList columnas;
  // Upper case on this side, so that a field stored in lower case still matches the declared
  // column name.
  for (const TCampoCarta& c : campos) columnas << c.columna.toUpper();
  for (const QString& c : ColumnasDatosCarta()) EXPECT_TRUE(columnas.contains(c)) << c.toStdString();
}

TEST_F(MailingsCombinarBD, AFieldWithoutColumnIsRefusedByNameBeforeAnyMerge) {
  auto d = Datos();
  std::vector<TCampoCarta> campos = CamposCartaDataModule();
  campos.push_back({QStringLiteral("Descuento"), QStringLiteral("CLI_DESCUENTO")});
  QTextDocument doc;
  doc.setPlainText(QStringLiteral("[Nombre] [Descuento]"));
  // A try block is used instead of EXPECT_THROW because the message must be read: it has to name
  // the field as it is written in the letter.
  try {
    ComprobarCamposCarta(campos);
    FAIL() << "refused";
  } catch (const ERechazo& e) {
    EXPECT_TRUE(e.Mensaje().contains("[Descuento]")) << e.Mensaje().toStdString();
  }
  EXPECT_THROW(CombinarCarta(doc, campos, *d), ERechazo);
  // "[Nombre]" is a valid field and still was not replaced, so the fields are checked before the
  // document is touched.
  EXPECT_EQ(doc.toPlainText(), "[Nombre] [Descuento]") << "nothing replaced";
}

TEST_F(MailingsCombinarBD, ALetterMergedFromTheRecipientRow) {
  auto d = Datos();
  ASSERT_TRUE(d->Locate("ID", kZamora));
  QTextDocument doc;
  doc.setPlainText(QStringLiteral("[Tratamiento] [nombre] [Apellidos]: su revisión es en [Mes Próxima Visita Optometría]."));
  CombinarCarta(doc, CamposCartaDataModule(), *d);
  // The fixture gives Ana no value for "[Tratamiento]", so it merges as empty and the space after
  // it opens the text. Month 11 comes from examination 822 and is written as "Noviembre".
  EXPECT_EQ(doc.toPlainText(), " Ana Zamora: su revisión es en Noviembre.");
}

}  // namespace
