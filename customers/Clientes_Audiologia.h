#pragma once
// The audiological record of a customer: the CL_CLIENTES columns of the page "Ficha
// Audiológica", with their captions and the group each one sits in, in page order.
#include <vector>

struct TCampoAudiologia {
  enum Tipo { Marca, Texto, Memo, Empleado };
  const char* columna;
  const char* titulo;  // empty: the text beside the flag before it
  const char* grupo;
  Tipo tipo;
};

const std::vector<TCampoAudiologia>& CamposAudiologia();
