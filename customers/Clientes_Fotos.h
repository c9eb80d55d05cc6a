#pragma once
// The four-slot photo window "Fotos" ("Espejo Electrónico"): up to four webcam pictures side by
// side, one kept as the customer's photo (CLI_FOTO, saved at once), printed one or four at a
// time, or measured in the photo window. Opened without a customer (-1) nothing can be kept.
#include <QImage>
#include <array>

#include "customers/Imagen.h"
#include "frame/forms/Ficha.h"

class QLabel;
class QPushButton;

class TfrmClientes_Fotos : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  static constexpr int kHuecos = 4;
  // The customer `id`, or -1 for none (a new row never saved, which needs the add right).
  // Opens the webcam at once for slot 1.
  static TfrmClientes_Fotos* CreateConId(QWidget* owner, qint64 id);

  bool Cerrar() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;

  // Slot n (1 to 4).
  void CapturarFoto(int n);
  void FotoCapturada(int n, const QImage& imagen);
  void GuardarFoto(int n);
  void ImprimirFoto(int n);
  void ZoomFoto(int n);
  const QImage& Foto(int n) const { return fotos_.at(size_t(n - 1)); }

  // The print row (one row of AX_CONFIG) with the in-memory pictures Foto_1 to Foto_4, each a
  // JPEG of its slot, or empty for a slot without a picture.
  void PrepararImpresion(const std::array<QImage, kHuecos>& fotos);

  std::array<QLabel*, kHuecos> imgFoto{};
  std::array<QPushButton*, kHuecos> btnCapturarFoto{};
  std::array<QPushButton*, kHuecos> btnGuardarFoto{};
  std::array<QPushButton*, kHuecos> btnImprimirFoto{};
  std::array<QPushButton*, kHuecos> btnZoomFoto{};
  TClientDataSet* fdsFotos;

 protected:
  explicit TfrmClientes_Fotos(QWidget* owner);
  void resizeEvent(QResizeEvent* e) override;

 private:
  void MostrarFoto(int n);
  void ActualizarBotones();
  void Imprimir(const QString& plantilla, const std::array<QImage, kHuecos>& fotos, bool disenar);
  std::array<QImage, kHuecos> fotos_;
};
