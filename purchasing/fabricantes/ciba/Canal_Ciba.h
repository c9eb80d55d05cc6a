#pragma once
// Ciba Vision's channel: the ";"-separated order file of the lines not sent yet, mailed with the
// account and the ordering password in the body, only over an encrypted connection.
namespace CanalCiba {
// Registers the channel under Ciba Vision's supplier key.
void Registrar();
}  // namespace CanalCiba
