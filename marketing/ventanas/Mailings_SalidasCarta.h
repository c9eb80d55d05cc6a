#pragma once
// The mailing card's outputs that merge its letter for each recipient: the printed letters and
// the e-mails. Each works on the frozen recipient list, running the selection first when the
// list is not frozen yet, and checks the merge fields before anything goes out.
#include <QString>
#include <functional>

class QTextDocument;
class TfrmMailings;

namespace Mailings {

// Where the letters go: one print job of one letter, named `trabajo`.
using TImpresoraCartas = std::function<void(const QTextDocument& carta, const QString& trabajo)>;
// The printer of that name (the default one when empty); a job it cannot print throws.
TImpresoraCartas ImpresoraCartas(const QString& impresora);

// The letters of recipients `desde` to `hasta` (positions from 1 in the letters' order; a last
// position past the list ends with the list), each merged and printed `copias` times as job
// "Cliente: " + n;
// then the list is frozen. The number of letters printed; 0 when the gate, an empty letter or a
// field without column stopped it (told).
int ImprimirCartas(TfrmMailings& card, int desde, int hasta, int copias, const TImpresoraCartas& imprimir);

// The letters by e-mail with the logged-in shop's account: every address checked first (nothing
// goes out while one is wrong, each named), then one message per recipient with the merged text
// as body and the merged letter attached as "Documento.rtf". A failure stops the run and says how
// many went out and whose failed. The number of messages sent.
int EnviarCartasCorreo(TfrmMailings& card);

// "Carta": the print dialog (printer, positions, copies), then ImprimirCartas on that printer.
int ImprimirCartasPedidas(TfrmMailings& card);

// Wires the card's "Carta" (printed letters) and " e-Mail" buttons.
void ConectarSalidasCarta(TfrmMailings* card);

}  // namespace Mailings
