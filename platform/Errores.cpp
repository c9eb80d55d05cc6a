/*
 * Gives the user-message exceptions their out-of-line destructors.
 */
#include "platform/Errores.h"

EMensajeUsuario::~EMensajeUsuario() = default;
ERechazo::~ERechazo() = default;
