/*
 * Checks that warnings, questions, modal dialogs and reported exceptions all pass through a test
 * responder instead of waiting for a user. Each test that shows something first creates its
 * responder, which records the messages and supplies the answers, and then reads back what was
 * recorded. Joining sentences into one text is checked without it.
 */
#include <gtest/gtest.h>

#include <QDialog>

#include "dataset/DataSetTypes.h"
#include "frame/data/Rutines.h"
#include "platform/Errores.h"
#include "tests/support/Respondedor.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

TEST(Mensajes, ResponderRecordsTextsAndGivesQueuedAnswers) {
  TRespondedorPrueba r;
  // Queued in the order the questions are asked: No is meant for Confirmar, Cancelar for
  // ConfirmarCancelar.
  r.Respuestas({Respuesta::No, Respuesta::Cancelar});
  MostrarAviso("aviso");
  EXPECT_FALSE(Confirmar("¿ seguro ?"));
  EXPECT_EQ(ConfirmarCancelar("¿ guardar ?"), Respuesta::Cancelar);
  ASSERT_EQ(r.Mensajes().size(), 3u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Aviso);
  EXPECT_EQ(r.Textos(), (QStringList{"aviso", "¿ seguro ?", "¿ guardar ?"}));
}

TEST(Mensajes, ModalDialogGoesThroughTheResponder) {
  TRespondedorPrueba r;
  QDialog d;
  d.setObjectName("dlgPrueba");
  QString visto;
  // The callback's return value becomes the result of EjecutarModal, so no user has to close the
  // dialog.
  r.AlDialogo([&](QDialog* dlg) { visto = dlg->objectName(); return int(QDialog::Accepted); });
  EXPECT_EQ(EjecutarModal(&d), QDialog::Accepted);
  EXPECT_EQ(visto, "dlgPrueba");
}

TEST(Mensajes, SaltosLineaJoinsSentencesAndKeepsBlankLines) {
  EXPECT_EQ(SaltosLinea({"a", "b"}), "a\nb");
  // An empty sentence still gets its separator, and the two line breaks in a row make the blank
  // line.
  EXPECT_EQ(SaltosLinea({"a", "", "b"}), "a\n\nb");
}

TEST(Mensajes, OnePlaceTurnsExceptionsIntoMessages) {
  TRespondedorPrueba r;
  MostrarExcepcion(ERechazo("No tiene permisos para Modificar"));
  MostrarExcepcion(EDatabaseError("violation of PRIMARY or UNIQUE KEY"));
  MostrarExcepcion(std::runtime_error("fallo de prueba"));
  ASSERT_EQ(r.Mensajes().size(), 3u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Aviso);  // a refusal is a warning
  EXPECT_EQ(r.Mensajes()[1].tipo, TipoMensaje::Error);  // a failure is an error
  EXPECT_EQ(r.Mensajes()[2].tipo, TipoMensaje::Error);
  EXPECT_EQ(r.Textos(), (QStringList{"No tiene permisos para Modificar", "violation of PRIMARY or UNIQUE KEY", "fallo de prueba"}));
}
