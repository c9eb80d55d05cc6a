/*
 * Ties the names of actions and windows to the code that opens them, so that other parts can open
 * a customer window by a string or through a service callback without including its class.
 * Registering opens nothing: each lambda runs only when its action, name or service is used. Lists
 * and new cards are bound to action names, existing cards to their class name, and the pickers and
 * the signature to Servicios(). The strings are not checked by the compiler, so a key changed here
 * must be changed wherever it is asked for.
 */
#include "customers/Ventanas_Clientes.h"

#include "customers/Agenda.h"
#include "customers/Agenda_Cita.h"
#include "customers/Agenda_Tarea.h"
#include "customers/CC_Albaran.h"
#include "customers/CC_Clientes.h"
#include "customers/CC_Factura.h"
#include "customers/Anomalias.h"
#include "customers/Camara_IP.h"
#include "customers/Clientes.h"
#include "customers/Clientes_Corporativos.h"
#include "customers/Clientes_Foto.h"
#include "customers/Clientes_Fotos.h"
#include "customers/Clientes_Gestion.h"
#include "customers/Clientes_Imprimir.h"
#include "customers/Clientes_V_Audiometria.h"
#include "customers/Clientes_V_Optometria.h"
#include "customers/Clientes_V_Queratometria.h"
#include "customers/Oftalmologos.h"
#include "customers/Oftalmologos_Gestion.h"

#include "customers/Firmar.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/Gestion_Ficha.h"
#include "frame/forms/Marco.h"

void RegistrarVentanasClientes() {
  RegistrarApertura(QStringLiteral("actUtiles_CamarasIP"), [] { TfrmCamara_IP::Mostrar(); });
  // The customer picker is the customer list in selection mode, owned by the asking window.
  Servicios().Clientes.ElegirCliente = [](QWidget* propietario, std::function<void(qint64, const QString&)> alElegir) {
    // The callback arrives by value and is moved on, so the picker window takes it over and this
    // lambda keeps nothing.
    TfrmGestion::CreateSeleccionTexto<TfrmClientes_Gestion>(propietario, std::move(alElegir));
  };
  Servicios().Clientes.ElegirClientes = [](QWidget* propietario, std::function<void(qint64, const QString&)> alElegir) {
    // The callback still takes one key and one text, so a choice of several customers cannot reach
    // it in a single call.
    TfrmGestion::CreateSeleccionMultipleTexto<TfrmClientes_Gestion>(propietario, std::move(alElegir));
  };
  // ImprimirCliente() hands back a reference to a stored function, and this assignment fills it.
  // The print window is thus bound here, and the dataset, field and descending order reach it just
  // as the caller gave them.
  TfrmClientes_Gestion::ImprimirCliente() = [](QWidget* o, qint64 id, TClientDataSet* datos, const QString& campo,
                                                const QString& descendente) {
    TfrmClientes_Imprimir::CreateCliente(o, id, datos, campo, descendente);
  };
  RegistrarApertura(QStringLiteral("actClientes_Gestion"),
                    [] { TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actClientes_Nuevo"), [] { TfrmFicha::CreateNueva<TfrmClientes>(nullptr); });
  // The card has two ways in: the action above creates a new one, while this name opens it from a
  // TAperturaFicha that carries the owner and the key.
  RegistrarFicha(QStringLiteral("TfrmClientes"), TfrmFicha::Apertura<TfrmClientes>());
  RegistrarFicha(QStringLiteral("TfrmClientes_Optometria"), TfrmFicha::Apertura<TfrmClientes_Optometria>());
  RegistrarFicha(QStringLiteral("TfrmClientes_Queratometria"), TfrmFicha::Apertura<TfrmClientes_Queratometria>());
  // Each execution of the action opens another agenda.
  RegistrarApertura(QStringLiteral("actUtiles_Agenda"), [] { TfrmAgenda::CreateAgendaUsuario(); });
  RegistrarFicha(QStringLiteral("TfrmAgenda_Cita"), TfrmFicha::Apertura<TfrmAgenda_Cita>());
  RegistrarFicha(QStringLiteral("TfrmAgenda_Tarea"), TfrmFicha::Apertura<TfrmAgenda_Tarea>());
  RegistrarFicha(QStringLiteral("TfrmClientes_Audiometria"), TfrmFicha::Apertura<TfrmClientes_Audiometria>());
  RegistrarApertura(QStringLiteral("actAux_Oftalmologos"),
                    [] { TfrmGestion::MostrarGestion<TfrmOftalmologos_Gestion>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmOftalmologo"), TfrmFicha::Apertura<TfrmOftalmologo>());
  RegistrarApertura(QStringLiteral("actAux_AnomaliasContactologia"),
                    [] { TfrmGestion::MostrarGestion<TfrmAnomalia_Gestion>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmAnomalia"), TfrmFicha::Apertura<TfrmAnomalia>());

  // The signature comes back as an image through alFirmar, not as a return value, so the caller
  // has to continue its work inside that callback.
  Servicios().Clientes.FirmarConsentimiento = [](qint64 idCliente, std::function<void(const QImage&)> alFirmar) {
    TfrmFirmar::CreateFirma(idCliente, std::move(alFirmar));
  };
  // Corporate customers get a list, a new card and a card by name; companies and opticians get
  // only their list here.
  RegistrarApertura(QStringLiteral("actClientes_Corporativos_Gestion"),
                    [] { TfrmGestion::MostrarGestion<TfrmClientes_Corporativos_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actClientes_Corporativos_Nuevo"),
                    [] { TfrmFicha::CreateNueva<TfrmClientes_Corporativos>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmClientes_Corporativos"), TfrmFicha::Apertura<TfrmClientes_Corporativos>());
  RegistrarApertura(QStringLiteral("actClientes_Corporativos_Empresas"),
                    [] { TfrmGestion::MostrarGestion<TfrmCC_Empresa_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actClientes_Corporativos_Opticas"),
                    [] { TfrmGestion::MostrarGestion<TfrmCC_Optica_Gestion>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmCC_Cliente"), TfrmFicha::Apertura<TfrmCC_Cliente>());
  RegistrarFicha(QStringLiteral("TfrmCC_Albaran"), TfrmFicha::Apertura<TfrmCC_Albaran>());
  RegistrarFicha(QStringLiteral("TfrmCC_Factura"), TfrmFicha::Apertura<TfrmCC_Factura>());
  Servicios().Clientes.ElegirClienteCorporativo = [](QWidget* propietario,
                                                     std::function<void(qint64, const QString&)> alElegir) {
    TfrmGestion::CreateSeleccionTexto<TfrmClientes_Corporativos_Gestion>(propietario, std::move(alElegir));
  };
  // "Espejo Electrónico": the four photo slots for no customer; the glasses assistant opens them
  // for the sale's customer (a null key: none).
  RegistrarApertura(QStringLiteral("actUtiles_Fotos"), [] { TfrmClientes_Fotos::CreateConId(VentanaPrincipal(), -1); });
  // Written by hand because this window is created from a plain number through CreateConId. A null
  // key becomes -1, the same value the action above passes for no customer; a key of 57 is passed
  // as 57.
  RegistrarFicha(QStringLiteral("TfrmClientes_Fotos"), [](const TAperturaFicha& a) -> QWidget* {
    return TfrmClientes_Fotos::CreateConId(a.propietario, a.id.isNull() ? -1 : a.id.toLongLong());
  });
  // The photo window for a customer (a key of 0 or none: no customer); the customer card hands
  // its photo as it holds it, saved or not.
  RegistrarFicha(QStringLiteral("TfrmClientes_Foto"), [](const TAperturaFicha& a) -> QWidget* {
    QImage foto;
    // The cast gives null when the owner is missing or is some other window; foto then stays a
    // null image and only the key tells whose photo it is.
    if (auto* c = qobject_cast<TfrmClientes*>(a.propietario)) foto = c->FotoCliente();
    // A null key and a variant that does not convert to a number both give 0, and the test below
    // turns negative keys into 0 too: 57 stays 57, -1 becomes 0.
    const qint64 id = a.id.isNull() ? 0 : a.id.toLongLong();
    return TfrmClientes_Foto::CreateFoto(a.propietario, foto, id > 0 ? id : 0);
  });
}
