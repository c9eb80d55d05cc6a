#include "customers/Ventanas_Clientes.h"

#include <QPointer>

#include "customers/Clientes.h"
#include "customers/Clientes_Gestion.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/Gestion_Ficha.h"

void RegistrarVentanasClientes() {
  TfrmClientes_Gestion::FabricaClientes() = FabricaFicha<TfrmClientes>();
  // A relative is chosen in the customer list as a picker owned by the card.
  TfrmClientes::ElegirPariente() = [](TfrmClientes* ficha) {
    QPointer<TfrmClientes> destino(ficha);
    TfrmGestion::CreateSeleccionTexto<TfrmClientes_Gestion>(ficha, [destino](qint64 id, const QString& texto) {
      if (destino) destino->ParienteSeleccionado(id, texto);
    });
  };
  RegistrarApertura(QStringLiteral("actClientes_Gestion"),
                    [] { TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actClientes_Nuevo"), [] { TfrmFicha::CreateNueva<TfrmClientes>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmClientes"), [](const TAperturaFicha& a) -> QWidget* {
    const qint64 id = a.id.isNull() ? -1 : a.id.toLongLong();
    if (a.alGuardarClave)
      return TfrmFicha::CreateConIdAlGuardarClave<TfrmClientes>(
          a.propietario, id, [k = a.alGuardarClave](qint64 clave) { k(clave); }, a.navegacion);
    return TfrmFicha::CreateConIdAlGuardar<TfrmClientes>(a.propietario, id, a.alGuardar, a.navegacion);
  });
}
