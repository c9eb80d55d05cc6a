#pragma once
// "Imprimir Cliente": one customer's prints from report templates (the prescription card on
// labels, with or without photo, the full and the reduced sheet, the consent form), the listing
// of the customer list's rows and a personalised promotion voucher. A card without a row, used
// as a dialog: its buttons are print, design and exit.
//
//   TfrmClientes_Imprimir::CreateCliente(owner, idCliente, listaOrNull, campoOrden, campoDescendente);
#include <QPointer>
#include <QString>
#include <QVariant>
#include <vector>

#include "frame/forms/Ficha.h"

class QMenu;
class QRadioButton;
class TfrxPreview;

// Blank labels put ahead of the card on a sheet of three labels a row, for the start position
// (row and column from 1).
int EtiquetasEnBlancoCliente(int fila, int columna);

class TfrmClientes_Imprimir : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // `listado`: the customer list's rows, or nullptr (the listing is then disabled); they are
  // listed in the order of `campoOrden` (descending when `campoDescendente` names it), or by
  // surname and name when both are empty.
  static TfrmClientes_Imprimir* CreateCliente(QWidget* owner, qint64 idCliente, TClientDataSet* listado,
                                              const QString& campoOrden, const QString& campoDescendente);

  // Prints (previews) or designs the chosen report. True when a report was previewed; the
  // dialog then closes. Throws what the data or the report engine throw.
  bool Imprimir(bool disenar);
  // "Promoción": the voucher of the only promotion at once, a menu of them when there are
  // several, a warning when there is none. The dialog stays open.
  void ImprimirPromocion();

  void btnImprimirClick() override;
  void btnDisenadorClick() override;

  QRadioButton *rbCarnet, *rbCarnetFoto, *rbCompleta, *rbReducida, *rbConformidad, *rbListado, *rbPromocion;
  TClientDataSet *fdsClientes, *fdsVentas, *fdsOptometrias, *fdsQueratometrias, *fdsAudiometrias;
  TClientDataSet* fdsListado = nullptr;
  TClientDataSet* cdsPromociones;
  // The menu of promotions shown by the last "Imprimir" with several of them.
  QPointer<QMenu> mnuPromociones;
  // The last report shown (null once closed); it outlives this window, which closes after it.
  QPointer<TfrxPreview> Vista;

 protected:
  explicit TfrmClientes_Imprimir(QWidget* owner);

 private:
  void Asignar(qint64 idCliente, TClientDataSet* listado, const QString& campoOrden, const QString& campoDescendente);
  void LeerPromociones();
  void CrearPromocion(qint64 idPromocion);
  // The consent form's questions; false when nothing is to be printed (a window may be open instead).
  bool PrepararConformidad(bool disenar);
  qint64 idCliente_ = 0;
  QPointer<QWidget> propietario_;
};
