#pragma once
// A sale, quotation or direct sale as one document: its header and its nested lines, pairs of
// glasses, supplements and contact-lens orders, their keys, their defaults and the rules that
// change them (add a product, work a line and the totals, may it be deleted, to sale, save).
// The sales card is a view over it; batch work and tests drive it with no window.
//
// The datasets are the document's: the header is either its own (on a connection) or one the
// caller made and keeps its events on (a card's), and the nested datasets hang from it.
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "dataset/LecturaPreparada.h"
#include "dataset/Money.h"
#include "sales/core/Ventas_Calculos.h"

class TClientDataSet;

namespace Ventas {

class TLectorProductoVenta;

// What a new document starts with: quotation or sale, its type, and the customer,
// examination and keratometry it is made for (-1: none).
struct TValoresNuevo {
  bool presupuesto = false;
  int tipo = -1;
  qint64 cliente = -1, optometria = -1, queratometria = -1;
};

// Which assistant a document opens, and on which job (-1 = a new one).
struct TAsistenteVenta {
  enum Tipo { Ninguno, Gafas, Lentillas } tipo = Ninguno;
  qint64 id = -1;
  bool operator==(const TAsistenteVenta&) const = default;
};

// How the document asks and tells while it prices a product; unset: the frame's message boxes.
struct TDialogoDocumento {
  std::function<void(const QString&)> aviso;
  std::function<bool(const QString&)> pregunta;
};

class TDocumentoVenta {
 public:
  // The document over a header dataset the caller owns (its command, table and key are set
  // here; its event handlers stay the caller's).
  explicit TDocumentoVenta(TClientDataSet* cabecera);
  // The document with a header of its own on that connection.
  explicit TDocumentoVenta(const QString& conexion);
  ~TDocumentoVenta();
  TDocumentoVenta(const TDocumentoVenta&) = delete;
  TDocumentoVenta& operator=(const TDocumentoVenta&) = delete;

  TClientDataSet* Cabecera() const { return cabecera_; }
  TClientDataSet* Lineas() const { return lineas_; }
  TClientDataSet* Gafas() const { return gafas_; }
  TClientDataSet* Suplementos() const { return suplementos_; }
  TClientDataSet* Lentillas() const { return lentillas_; }
  QString Conexion() const;

  // The stored sale of that key with its nested rows.
  void Abrir(qint64 id);
  // The header's key; -1 without a row.
  qint64 Clave() const;
  QVariant Valor(const char* campo) const;
  void Asignar(const char* campo, const QVariant& valor);

  // A new document in memory (a header of its own: with its key and the shop's); nothing is
  // written until Guardar.
  void Nuevo(const TValoresNuevo& v);
  // The defaults of a new header row, for Nuevo and for a card's after-insert.
  void AsignarValoresNuevo(const TValoresNuevo& v);

  // The bounds of the header's boxes, refused as typed (a card calls it after each open of its
  // header; a header of the document's own gets them by itself): the sale discount 0..100 %,
  // the amount on account within ±10^9 (below zero: money given back).
  void ConectarReglasCabecera();
  // The bounds of a line's boxes on the document's lines or a cursor over them (a line editor's):
  // no negative units but on a return or for a credit voucher given back, no discount above
  // 100 %, no price beyond ±10^9.
  void ConectarReglasLineas(TClientDataSet& lineas);
  // Whether the document gives goods back (a return, or a total below zero).
  bool EsDevolucion() const;

  // A key of a new row from its table's key procedure, spread over the sites.
  qint64 NuevaClave(const char* tabla) const;

  // --- lines and totals ---
  // The products' generic description for a line (the products' routine); unset: none.
  std::function<QString(const QSqlRecord& producto)> DescripcionGenerica;
  // Called after every recalculation of the totals (the card follows them).
  std::function<void(const TDesgloseVenta&)> AlRecalcular;
  // Adds a catalogue product as a new line priced by its rules, asking and telling through
  // `dialogo`: the line dataset on the new line, posted and back in edit; null when nothing
  // was added.
  TClientDataSet* AnadirProducto(qint64 idProducto, int unidades, const TDialogoDocumento& dialogo = {});
  // The current line's total and base by the line formula.
  void CalcularLineaActual();
  // The lines as the totals read them.
  std::vector<TLineaVenta> LineasVenta() const;
  // The header's totals from the lines in memory.
  void Recalcular();
  bool Recalculando() const { return recalculando_; }
  // A voucher line keeps its full value under the sale discount; whether the line changed.
  bool CompensarDescuentoVale();

  // The assistant for the current state: the current line's pair or contact-lens order, else
  // the first pair, else the first order, else a new job of the document's type (glasses or
  // contact lenses; none for the other types).
  TAsistenteVenta Asistente() const;

  // --- rules of the stored document ---
  // Payments or an amount on account (till movements).
  bool TieneCobros() const;
  // Why it may not be deleted (translated), or nothing.
  std::optional<QString> MotivoNoBorrar() const;
  // The quotation accepted as a new sale (see Ventas::PasarAVenta): the new sale's key.
  qint64 PasarAVenta(qint64 idOptica, qint64 idEmpleado) const;

  // Writes the document (the open rows posted first) in one TTransaccion scope, joining the
  // caller's: the header and its nested rows in one apply, then the header's totals worked
  // again from the lines as stored, so that they always match them (also when another
  // workstation changed lines meanwhile). Throws EReconcileError on a conflict of the apply
  // and EDatabaseError on any other failure; nothing is lost: the changes stay pending.
  void Guardar();
  // The totals of a stored sale from its stored lines and discount, written into its header
  // in the open scope of the connection (or a scope of its own).
  static TDesgloseVenta GuardarTotales(const QString& conexion, qint64 idVenta);

 private:
  void Crear();
  TClientDataSet* cabecera_ = nullptr;
  std::unique_ptr<TClientDataSet> propia_;
  TClientDataSet* gafas_ = nullptr;
  TClientDataSet* lineas_ = nullptr;
  TClientDataSet* suplementos_ = nullptr;
  TClientDataSet* lentillas_ = nullptr;
  bool recalculando_ = false;
  std::unique_ptr<TLectorProductoVenta> lector_;  // prepared at the first product added
  // Per table: the kept read of its generator and the keys taken from it not given yet.
  struct TClaves {
    std::unique_ptr<TLecturaPreparada> lectura;
    qint64 siguiente = 0, ultima = -1;
    int bloque = 1;
  };
  mutable std::map<QString, TClaves> claves_;
  TLecturaPreparada::TTransaccionComun* lecturas_ = nullptr;  // a product's scan: its reads' transaction
};

}  // namespace Ventas
