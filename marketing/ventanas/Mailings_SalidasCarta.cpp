/*
 * Merges the mailing's stored letter with each recipient's data and sends the result to a printer
 * or by e-mail. Both routes make the same checks before any output, in this order: recipient list,
 * letter text, merge fields. They then walk the recipient data, refilling one shared text document
 * for each letter, and stop at the first failure with a message that says how far the run got.
 * Printing goes through a function handed in by the caller, so the loop itself knows no printer.
 */
#include "marketing/ventanas/Mailings_SalidasCarta.h"

#include <QPointer>
#include <QPrinter>
#include <QTextDocument>
#include <QToolButton>
#include <functional>
#include <memory>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Correo.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Editor.h"
#include "frame/forms/Mensaje.h"
#include "marketing/EMails.h"
#include "marketing/Mailings_Combinar.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Mailings_Imprimir.h"
#include "marketing/ventanas/Mailings_Salidas.h"
#include "platform/Errores.h"
#include "rtf/Rtf.h"

namespace Mailings {

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }

// The letter as stored in the card; empty: told, nothing goes out.
QByteArray Carta(TfrmMailings& card) {
  TField* f = card.cdsDatos->FieldByName(S("MAI_CARTA"));
  const QString texto = f->IsNull() ? QString() : f->AsString();
  // A null, empty or blank letter ends in an empty array, which the callers test to stop.
  if (texto.trimmed().isEmpty()) {
    MostrarAviso(_("Aún no has creado la Carta a enviar"));
    return {};
  }
  // Letters kept as plain text are read as such; RTF is ASCII.
  return Rtf::EsRtf(texto.toLatin1()) ? texto.toLatin1() : texto.toUtf8();
}

// The letter merged for the recipient the data stand on, from the letter's start each time.
void Combinar(QTextDocument& doc, const QByteArray& carta, const std::vector<TCampoCarta>& campos,
              const TClientDataSet& datos) {
  // Set before reading, so text without a font of its own falls back to Arial at the document's
  // default size.
  QFont base = doc.defaultFont();
  base.setFamily(S("Arial"));
  doc.setDefaultFont(base);
  Rtf::Leer(carta, doc);
  CombinarCarta(doc, campos, datos);
}

// Names a recipient in messages, for example "Nombre Apellidos (17)"; the ID tells apart customers
// with the same name.
QString Destinatario(const TClientDataSet& d) {
  return d.FieldByName(S("CLI_NOMBRE"))->AsString() + QLatin1Char(' ') + d.FieldByName(S("CLI_APELLIDOS"))->AsString() +
         QStringLiteral(" (") + d.FieldByName(S("ID"))->AsString() + QLatin1Char(')');
}

// Every merge field names a column of the recipient data; otherwise told by name.
bool CamposComprobados(const std::vector<TCampoCarta>& campos) {
  // Run before the first letter, so an unknown field stops the whole run and not one letter in the
  // middle. Only ERechazo becomes a notice; other exceptions go on to the caller.
  try {
    ComprobarCamposCarta(campos);
    return true;
  } catch (const ERechazo& e) {
    MostrarAviso(e.Mensaje());
    return false;
  }
}

// Opens a new dataset on each call. It gets no Qt owner, so the unique_ptr alone frees it.
std::unique_ptr<TClientDataSet> Datos(TfrmMailings& card) {
  return std::unique_ptr<TClientDataSet>(AbrirDatosCarta(nullptr, card.cdsDatos->FieldByName(S("MAI_EMP_ID"))->AsLargeInt(),
                                                         card.cdsDatos->FieldByName(S("MAI_ID"))->AsLargeInt()));
}
}  // namespace

// The name is captured by value, so the returned function can outlive the argument. A QPrinter is
// built on each call, which makes every letter a separate job.
TImpresoraCartas ImpresoraCartas(const QString& impresora) {
  return [impresora](const QTextDocument& carta, const QString& trabajo) {
    QPrinter p(QPrinter::HighResolution);
    if (!impresora.isEmpty()) p.setPrinterName(impresora);
    p.setDocName(trabajo);
    if (!TframEditor::ImprimirDocumento(carta, p))
      throw EMensajeUsuario(_("No se ha podido imprimir la carta %1 en la impresora %2.").arg(trabajo, p.printerName()));
  };
}

int ImprimirCartas(TfrmMailings& card, int desde, int hasta, int copias, const TImpresoraCartas& imprimir) {
  if (!PuertaSalida(card)) return 0;
  const QByteArray carta = Carta(card);
  if (carta.isEmpty()) return 0;
  const std::vector<TCampoCarta> campos = CamposCartaDataModule();
  if (!CamposComprobados(campos)) return 0;
  int impresas = 0;
  // Doubles as the stop flag: the catch block always puts text in it.
  QString fallo;
  {
    // This scope ends the wait state and frees the recipient data before a message is shown.
    TRelojEspera reloj;
    auto datos = Datos(card);
    // Positions count from 1, so 0 becomes 1. With 12 recipients, 5 to 50 prints 5 to 12.
    desde = std::max(1, desde);
    QTextDocument doc;
    // The list ends the run: a last position past it prints no letter twice.
    for (int n = desde; n <= hasta && n <= datos->RecordCount(); ++n) {
      datos->SetRecNo(n);
      try {
        Combinar(doc, carta, campos, *datos);
        // Each copy a job of its own: every printer honours it.
        for (int c = 0; c < std::max(1, copias); ++c) imprimir(doc, _("Cliente: ") + QString::number(n));
      } catch (const std::exception& e) {
        const auto* u = dynamic_cast<const EMensajeUsuario*>(&e);
        // The count covers the letters finished earlier: a run from position 2 that fails at 4
        // reports 2.
        fallo = (u ? u->Mensaje() : QString::fromUtf8(e.what())) + QLatin1Char('\n') +
                _("Se han impreso %1 cartas; la de la posición %2 (%3) no se ha podido imprimir.")
                    .arg(impresas)
                    .arg(n)
                    .arg(Destinatario(*datos));
        break;
      }
      // Reached once all copies are out: three recipients with two copies each count 3, and a
      // letter that fails on its second copy is not counted.
      ++impresas;
    }
  }
  // A run cut short is not reported as sent.
  if (!fallo.isEmpty()) {
    MostrarError(fallo);
    return impresas;
  }
  card.MarcarImpreso();
  MostrarInformacion(_("El Seguimiento de Clientes ha sido enviado a la Impresora"));
  return impresas;
}

int EnviarCartasCorreo(TfrmMailings& card) {
  if (!PuertaSalida(card)) return 0;
  const QByteArray carta = Carta(card);
  if (carta.isEmpty()) return 0;
  if (!Confirmar(_("¿ Está seguro que desea enviar las Cartas del Mailing por correo electrónico ?") + QLatin1Char('\n') +
                 _("Estas cartas se enviarán en formato de texto plano.")))
    return 0;
  const std::vector<TCampoCarta> campos = CamposCartaDataModule();
  if (!CamposComprobados(campos)) return 0;
  // The logged-in shop sends, as the composer does; the letter quotes the mailing's shop.
  QString remitente, nombre;
  const TCuentaCorreo cuenta = CuentaCorreoComposer(IdOptica, &remitente, &nombre);
  auto datos = Datos(card);

  // A first pass over all recipients, since a sent message cannot be taken back. It goes on after
  // a bad address, so the user sees each of them before the run is given up.
  bool malas = false;
  for (datos->First(); !datos->Eof(); datos->Next()) {
    const QString email = datos->FieldByName(S("CLI_EMAIL"))->AsString().trimmed();
    if (EmailValido(email)) continue;
    malas = true;
    MostrarAviso(_("El eMail de %1 no es válido:").arg(Destinatario(*datos)) + QLatin1Char('\n') + email);
  }
  if (malas) {
    MostrarAviso(_("Por favor, corrija las direcciones de correo incorrectas y vuelva a intentar el envío"));
    return 0;
  }

  const QString asunto = card.cdsDatos->FieldByName(S("MAI_DESCRIPCION"))->AsString();
  const int total = datos->RecordCount();
  int enviados = 0;
  QString fallo, quien;
  {
    TMensajeEspera espera(_("Enviando eMails ..."));
    QTextDocument doc;
    // Merging is inside the try, so a letter that cannot be merged stops the run just like one
    // that cannot be sent.
    for (datos->First(); !datos->Eof(); datos->Next()) {
      try {
        Combinar(doc, carta, campos, *datos);
        TMensajeCorreo m;
        m.remitente = remitente;
        m.nombreRemitente = nombre.isEmpty() ? NombreOptica : nombre;
        m.para = QStringList{datos->FieldByName(S("CLI_EMAIL"))->AsString().trimmed()};
        m.asunto = asunto;
        // Body and attachment come from the same merged document; the body drops the formatting.
        m.cuerpo = doc.toPlainText();
        // Straight from memory: no file of one customer's letter is left on disk.
        m.adjuntos.push_back({S("Documento.rtf"), Rtf::Escribir(doc), S("application/rtf")});
        EnviarCorreo(cuenta, m);
        ++enviados;
      } catch (const std::exception& e) {
        const auto* u = dynamic_cast<const EMensajeUsuario*>(&e);
        fallo = u ? u->Mensaje() : QString::fromUtf8(e.what());
        // Taken while the data still stand on the failed recipient; the message itself waits until
        // the sending notice is gone.
        quien = Destinatario(*datos) + QStringLiteral(" <") + datos->FieldByName(S("CLI_EMAIL"))->AsString().trimmed() +
                QLatin1Char('>');
        break;
      }
    }
  }
  if (!fallo.isEmpty()) {
    MostrarError(_("Se ha producido el siguiente error durante el Envío: ") + QLatin1Char('\n') + fallo + QLatin1Char('\n') +
                 _("Se han enviado %1 de %2 cartas; no se ha podido enviar la de %3.").arg(enviados).arg(total).arg(quien));
    return enviados;
  }
  MostrarInformacion(_("Se han enviado %1 cartas por correo electrónico.").arg(enviados));
  return enviados;
}

int ImprimirCartasPedidas(TfrmMailings& card) {
  // List and letter are checked before the dialog, so nobody fills it in for a run that cannot
  // start. ImprimirCartas repeats both checks because it can also be called directly.
  if (!PuertaSalida(card) || Carta(card).isEmpty()) return 0;
  int impresora = -1, desde = 1, hasta = Datos(card)->RecordCount(), copias = 1;
  if (!TfrmMailings_Imprimir::PedirImpresion(&card, impresora, desde, hasta, copias)) return 0;
  return ImprimirCartas(card, desde, hasta, copias, ImpresoraCartas(TfrmMailings_Imprimir::NombreImpresora(impresora)));
}

void ConectarSalidasCarta(TfrmMailings* card) {
  // A guarded pointer turns null when the card is destroyed, and the click handler then does
  // nothing.
  QPointer<TfrmMailings> f(card);
  for (QToolButton* b : card->botonesSalida) {
    std::function<void(TfrmMailings&)> orden;
    if (b->objectName() == QLatin1String("btn_eMail")) orden = [](TfrmMailings& c) { EnviarCartasCorreo(c); };
    else if (b->objectName() == QLatin1String("btnImprimirCarta")) orden = [](TfrmMailings& c) { ImprimirCartasPedidas(c); };
    else continue;
    b->setEnabled(true);
    QObject::connect(b, &QToolButton::clicked, card, [f, orden] {
      if (f) EjecutarProtegido([&] { orden(*f); });
    });
  }
}

}  // namespace Mailings
