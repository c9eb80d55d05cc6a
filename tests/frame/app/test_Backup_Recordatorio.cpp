// The backup reminder at the end: its text, and which ways of leaving it mean "make the backup".
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>

#include "frame/app/Backup_Recordatorio.h"
#include "frame/data/Aperturas.h"
#include "tests/support/Respondedor.h"

namespace {

TEST(BackupRecordatorio, WithoutTheFileShowsTheBuiltInText) {
  QTemporaryDir carpeta;
  // The folder is passed with its final slash. It is empty, so there is no text file to find.
  TfrmBackup_Recordatorio f(carpeta.path() + QLatin1Char('/'));
  EXPECT_TRUE(f.rtfMemo->isReadOnly());
  EXPECT_TRUE(f.rtfMemo->toPlainText().contains(QStringLiteral("copias de seguridad")));
  EXPECT_TRUE(f.rtfMemo->toPlainText().contains(QStringLiteral("virus")));
}

TEST(BackupRecordatorio, WithTheFileShowsItsFormattedText) {
  QTemporaryDir carpeta;
  QFile rtf(carpeta.filePath(QStringLiteral("BackupRecordatorio.rtf")));
  ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
  // Only the word inside the inner braces is bold, which lets the test tell formatted text from
  // plain text.
  rtf.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Copia cada {\\b viernes} por la tarde.\\par}");
  rtf.close();
  TfrmBackup_Recordatorio f(carpeta.path() + QLatin1Char('/'));
  const QString texto = f.rtfMemo->toPlainText();
  EXPECT_EQ(texto.trimmed(), QStringLiteral("Copia cada viernes por la tarde."));
  const int inicio = int(texto.indexOf(QStringLiteral("viernes")));
  QTextCursor c(f.rtfMemo->document());
  // A cursor gives the format of the character before it, so one place past the start reads the
  // "v" of "viernes". Position 2 reads the "o" of "Copia", outside the bold part.
  c.setPosition(inicio + 1);
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
  c.setPosition(2);
  EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
}

// The answer of the reminder when the user leaves it by ACTUAR.
bool Responder(const std::function<void(TfrmBackup_Recordatorio*)>& actuar) {
  TRespondedorPrueba r;
  // The reminder is created inside MostrarRecordatorioCopia, so it can be reached only through the
  // responder. Any other dialog is rejected, which gives the answer no.
  r.AlDialogo([&](QDialog* d) {
    auto* f = qobject_cast<TfrmBackup_Recordatorio*>(d);
    if (!f) return int(QDialog::Rejected);
    // Shown first, so that the clicks and keys reach a visible window.
    f->show();
    actuar(f);
    return f->result();
  });
  return MostrarRecordatorioCopia();
}

TEST(BackupRecordatorio, OnlyTheBackupButtonAnswersYes) {
  // The content of the function does not matter: a filled slot is what makes the backup button
  // usable.
  Servicios().Marco.CopiaSeguridad = [] {};
  EXPECT_TRUE(Responder([](TfrmBackup_Recordatorio* f) { QTest::mouseClick(f->btnCopia, Qt::LeftButton); }));
  EXPECT_FALSE(Responder([](TfrmBackup_Recordatorio* f) { QTest::mouseClick(f->btnSalir, Qt::LeftButton); }));
  EXPECT_FALSE(Responder([](TfrmBackup_Recordatorio* f) { QTest::keyClick(f, Qt::Key_Escape); }));
  EXPECT_FALSE(Responder([](TfrmBackup_Recordatorio* f) { f->close(); }));
  // The slot is shared with the other tests, so it is left empty.
  Servicios().Marco.CopiaSeguridad = nullptr;
}

TEST(BackupRecordatorio, WithoutABackupTheButtonIsDisabledAndTheAnswerIsNo) {
  Servicios().Marco.CopiaSeguridad = nullptr;
  EXPECT_FALSE(Responder([](TfrmBackup_Recordatorio* f) {
    EXPECT_FALSE(f->btnCopia->isEnabled());
    // The click on the disabled button has no effect, so the dialog keeps its initial result,
    // which is the same as rejected.
    QTest::mouseClick(f->btnCopia, Qt::LeftButton);
  }));
}

}  // namespace
