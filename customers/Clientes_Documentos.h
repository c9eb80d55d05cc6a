#pragma once
// What the customer card and the corporate-customer card do alike with the rows of their lists:
// deleting and copying the quotations, sales and invoices shown (each under the rights of its
// sub-action of the customer list), and opening an attached document with the desktop's program.
// Each operation asks and refuses with its own messages; the server's failures are thrown.
#include <QByteArray>
#include <QString>
#include <optional>

class TClientDataSet;

namespace DocumentosCliente {

// The sub-actions of the customer list whose rights the lists' buttons take.
extern const QString kVentas;        // "actClientes_Gestion#Ventas"
extern const QString kPresupuestos;  // "actClientes_Gestion#Presupuestos"
extern const QString kFacturas;      // "actClientes_Gestion#Facturas"

// The current row's key of a list; 0 when the list is closed or empty.
qint64 ClaveActual(TClientDataSet* ds, const char* campo);

// The current sale of `ventas` (ID, VTA_CERRADA, VTA_FAC_NUMERO): the delete right checked with
// its message, a closed or invoiced sale refused, the question, then deleted. True when deleted.
bool EliminarVenta(const QString& conexion, TClientDataSet* ventas);
// The current quotation (ID), after the question, through VTA_Borrar. True when deleted.
bool EliminarPresupuesto(const QString& conexion, TClientDataSet* presupuestos);
// A copy of the current quotation or sale (ID) through VTA_Duplicar, after the question: its key.
std::optional<qint64> DuplicarVenta(const QString& conexion, TClientDataSet* lista, bool presupuesto);
// The current invoice (FAC_ID, FAC_CERRADA, FAC_NUMERO): the delete right checked, a closed one
// refused, the question (a numbered invoice warns of the gap), then deleted. True when deleted.
bool EliminarFactura(const QString& conexion, TClientDataSet* facturas);
// A copy or a credit note of the current invoice (FAC_Duplicar, FAC_Abonar) after the question
// (`preguntaAbono` for the credit note, each card words it): its key.
std::optional<qint64> DuplicarFactura(const QString& conexion, TClientDataSet* facturas, bool abono,
                                      const QString& preguntaAbono);

// An attached document opened by the desktop's program for its kind, after a confirmation; the
// file is never run. It is written to a folder only this user reads and removed afterwards. The
// file's new bytes when the user changed it there; nothing otherwise (or when it was not opened).
std::optional<QByteArray> AbrirDocumentoAdjunto(const QString& nombre, const QByteArray& bytes);

}  // namespace DocumentosCliente
