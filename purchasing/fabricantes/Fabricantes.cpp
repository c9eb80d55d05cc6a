/*
 * Registers the makers' channels and publishes the service that starts a maker's ordering program.
 */
#include "purchasing/fabricantes/Fabricantes.h"

#include "frame/data/Aperturas.h"
#include "purchasing/fabricantes/Pedido_eMail.h"
#include "purchasing/fabricantes/ciba/Canal_Ciba.h"
#include "purchasing/fabricantes/cooper/Canal_Cooper.h"
#include "purchasing/fabricantes/essilor/Canal_Essilor.h"
#include "purchasing/fabricantes/hispano/Canal_Hispano.h"
#include "purchasing/fabricantes/hoya/Canal_Hoya.h"
#include "purchasing/fabricantes/indo/Canal_Indo.h"
#include "purchasing/fabricantes/prats/Canal_Prats.h"

void RegistrarPedidoElectronico() {
  // In the order the refusal for other suppliers names them.
  CanalPrats::Registrar();
  CanalIndo::Registrar();
  CanalHoya::Registrar();
  CanalEssilor::Registrar();
  CanalHispano::Registrar();
  CanalCooper::Registrar();
  CanalCiba::Registrar();
  // Code that uses the service table can start a maker's program without including any channel
  // header. The lambda captures nothing, so it stays valid after this function returns.
  Servicios().Compras.AbrirProgramaFabricante = [](TFabricantePedido f) { AbrirProgramaFabricante(f); };
}
