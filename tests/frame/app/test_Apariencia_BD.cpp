// The program's looks: toolbar icons and tooltips, Qt's own texts and month names in Spanish,
// and the open windows out of sight while the lock waits for a login.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/TextoNumero.h"
#include "frame/app/Apariencia.h"
#include "frame/app/Bloqueo.h"
#include "frame/app/Principal.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// The session and the icon theme are ready before the main window is built, and the window is
// deleted before the session is. The default locale belongs to the whole process and two of the
// tests change it, so it returns to the C locale after each one.
class Apariencia_ : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.Iniciar());
    Apariencia::ConfigurarTemaIconos();
    principal = new TfrmPrincipal();
  }
  void TearDown() override {
    // The pointer is null if the window has already gone, and deleting null does nothing.
    delete principal.data();
    QLocale::setDefault(QLocale::c());
  }
  TSesionPrueba s;
  QPointer<TfrmPrincipal> principal;
};

TEST_F(Apariencia_, ToolbarShowsThemeIconsWithTheActionsCaptionAsTooltip) {
  principal->resize(1200, 300);
  principal->show();
  auto* barra = principal->findChild<QToolBar*>("BarraBotons");
  ASSERT_NE(barra, nullptr);
  const QImage foto = barra->grab().toImage();
  ASSERT_FALSE(foto.isNull());
  int botones = 0;
  for (QAction* a : barra->actions()) {
    // Separators and hidden actions show no button, so they are left out of the count of 17.
    if (a->isSeparator() || !a->isVisible()) continue;
    ++botones;
    EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    EXPECT_FALSE(a->toolTip().isEmpty()) << a->objectName().toStdString();
    // The caption is compared without its mnemonic mark, and only as the beginning, so the tooltip
    // may say more after it.
    EXPECT_TRUE(a->toolTip().startsWith(a->text().remove(u'&'))) << a->toolTip().toStdString();
  }
  EXPECT_EQ(botones, 17);
  // With 17 buttons of at least 25 pixels the bar must measure 425 or more; the window was made
  // 1200 wide to leave room for all of them.
  EXPECT_GE(foto.width(), botones * 25);
  EXPECT_GE(foto.height(), 25);
  // The pictures come from the theme, not the initials drawn when it is missing.
  EXPECT_FALSE(QIcon::fromTheme("application-exit").isNull()) << "icon theme not installed";
  // One pixel in four is sampled, every second one in both directions. Flat initials on a plain
  // bar would give few colours, real pictures give many.
  QSet<QRgb> colores;
  for (int y = 0; y < foto.height(); y += 2)
    for (int x = 0; x < foto.width(); x += 2) colores << foto.pixel(x, y);
  EXPECT_GT(colores.size(), 50);
  // Either icon is enough: this fails only if both are missing.
  EXPECT_FALSE(QApplication::windowIcon().isNull() && Apariencia::IconoPrograma().isNull());
}

TEST_F(Apariencia_, QtsOwnTextsAndMonthNamesAreSpanishWhileNumbersKeepTheirFormat) {
  ASSERT_TRUE(Apariencia::CargarTraduccionesQt("es-ES")) << "qt6-translations-l10n not installed";
  QDialogButtonBox caja(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
  EXPECT_EQ(caja.button(QDialogButtonBox::Cancel)->text(), "Cancelar");
  EXPECT_EQ(caja.button(QDialogButtonBox::Ok)->text(), "Aceptar");
  // The mnemonic mark is removed before comparing, as its place depends on the translation.
  EXPECT_EQ(caja.button(QDialogButtonBox::Yes)->text().remove(u'&'), QString::fromUtf8("Sí"));

  // Number formats are set first and the windows' locale after, as the order under test: the
  // second call must bring Spanish names without disturbing the first. 1234.56 keeps a dot for
  // thousands, even with four digits before the comma.
  TfrmPrincipal::AplicarFormatosNumero();
  Apariencia::InstalarLocaleVentanas(Apariencia::LocaleInterfaz("es-ES"));
  EXPECT_EQ(QLocale().language(), QLocale::Spanish);
  EXPECT_EQ(TextoNumero(1234.56), "1.234,56");
  QWidget ventana;
  auto* fecha = new QDateEdit(QDate(2024, 3, 12), &ventana);
  fecha->setCalendarPopup(true);
  (new QVBoxLayout(&ventana))->addWidget(fecha);
  ventana.show();
  QApplication::setActiveWindow(&ventana);
  fecha->setFocus();
  // Six pixels from the right edge and at half height lies the arrow that opens the calendar; a
  // click on the text would only place the cursor.
  QTest::mouseClick(fecha, Qt::LeftButton, {}, QPoint(fecha->width() - 6, fecha->height() / 2));
  QCalendarWidget* calendario = fecha->calendarWidget();
  ASSERT_NE(calendario, nullptr);
  // Qt creates the calendar when it is asked for, so a valid pointer proves little; being visible
  // shows that the click opened it.
  ASSERT_TRUE(calendario->isVisible());
  // This is the name Qt itself gives to the month button inside its calendar.
  auto* mes = calendario->findChild<QToolButton*>("qt_calendar_monthbutton");
  ASSERT_NE(mes, nullptr);
  EXPECT_EQ(mes->text().toLower(), "marzo");
  calendario->window()->close();
  // Translations are installed for the whole application, so English is put back for the tests
  // that follow.
  Apariencia::CargarTraduccionesQt("en");
}

TEST_F(Apariencia_, LockHidesTheOpenWindowsUntilTheLogin) {
  principal->show();
  // Starts as true, so the test also fails if no login dialog ever appears.
  bool visibleDuranteLogin = true;
  TRespondedorPrueba r;
  r.AlDialogo([&](QDialog*) {
    visibleDuranteLogin = principal->MDIArea()->isVisible();
    return int(QDialog::Rejected);
  });
  // The login is rejected here, so the action for a failed login is replaced by one that does
  // nothing.
  principal->Bloqueo()->AlFallar = [] {};
  // The timer's handler is called directly instead of waiting for it. The login dialog is answered
  // inside this call, so the window is looked at once during the call and once after it.
  principal->Bloqueo()->timerBloqueigTimer();
  EXPECT_FALSE(visibleDuranteLogin);
  EXPECT_TRUE(principal->MDIArea()->isVisible());
}

TEST_F(Apariencia_, TheFileDialogSpeaksSpanishAndDatesItsFilesInSpanish) {
  // As the program starts: its locale, Qt's Spanish texts, the windows' locale.
  TfrmPrincipal::AplicarFormatosNumero();
  ASSERT_TRUE(Apariencia::CargarTraduccionesQt("es-ES")) << "qt6-translations-l10n not installed";
  Apariencia::InstalarLocaleVentanas(Apariencia::LocaleInterfaz("es-ES"));
  // A guard and not a last line, because a failed ASSERT leaves the test early. Being declared
  // before the dialog, it runs after the dialog is destroyed.
  const auto restaurar = qScopeGuard([] { Apariencia::CargarTraduccionesQt("en"); });
  QTemporaryDir carpeta;
  // A folder and not a file, so the list has exactly one row and its type is a word that Qt
  // translates.
  ASSERT_TRUE(QDir(carpeta.path()).mkdir("Copias"));
  QFileDialog d(nullptr, QStringLiteral("Seleccione Archivo"), carpeta.path());
  // A system dialog would have neither Qt's texts nor child widgets to look for.
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setViewMode(QFileDialog::Detail);
  d.show();
  auto* lista = d.findChild<QTreeView*>("treeView");
  ASSERT_NE(lista, nullptr);
  QAbstractItemModel* m = lista->model();
  // The file model reads the folder in the background, so both the row and its date may be missing
  // at first; the checks below need the two.
  ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(lista->rootIndex()) == 1 && !m->index(0, 3, lista->rootIndex()).data().toString().isEmpty(); }));
  QStringList cabeceras, etiquetas;
  for (int c = 0; c < m->columnCount(); ++c) cabeceras << m->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(cabeceras, (QStringList{"Nombre", "Tamaño", "Tipo", QString::fromUtf8("Última modificación")}));
  for (QLabel* l : d.findChildren<QLabel*>()) etiquetas << l->text();
  EXPECT_TRUE(etiquetas.contains("&Nombre de fichero:")) << etiquetas.join('|').toStdString();
  const QModelIndex fila = m->index(0, 0, lista->rootIndex());
  EXPECT_EQ(fila.data().toString(), "Copias");
  EXPECT_EQ(fila.siblingAtColumn(2).data().toString(), "Carpeta");
  // The expected text is worked out from the folder's own time, so the test does not depend on the
  // day it runs.
  const QDateTime cambiada = QFileInfo(carpeta.path() + "/Copias").lastModified();
  EXPECT_EQ(fila.siblingAtColumn(3).data().toString(),
            QLocale(QLocale::Spanish, QLocale::Spain).toString(cambiada, QLocale::ShortFormat));
  // The short Spanish format has digits and signs only; a letter would mean a month name or an
  // AM/PM mark.
  EXPECT_FALSE(fila.siblingAtColumn(3).data().toString().contains(QRegularExpression("[A-Za-z]")))
      << fila.siblingAtColumn(3).data().toString().toStdString();
}

}  // namespace
