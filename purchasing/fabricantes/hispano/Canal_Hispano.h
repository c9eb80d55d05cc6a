#pragma once
// HispanoLab's channel: each sale of the order not passed before becomes a job in HispanoLab's
// Access database, then its client is started.
namespace CanalHispano {
// Registers the channel under HispanoLab's supplier key.
void Registrar();
}  // namespace CanalHispano
