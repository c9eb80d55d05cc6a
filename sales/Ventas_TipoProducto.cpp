/*
 * Asks the user what to add to a sale through a modal window of seven buttons. Each button carries
 * a fixed pair of values, which its click stores in Grupo and Asistente before accepting the
 * window. Seleccionar runs the window and copies the pair out, so callers need not touch the
 * dialog itself.
 */
#include "sales/Ventas_TipoProducto.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

TfrmVentas_TipoProducto::TfrmVentas_TipoProducto(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmVentas_TipoProducto"));
  setWindowTitle(_("Seleccione Tipo de Producto"));
  setModal(true);
  auto* l = new QHBoxLayout(this);
  auto* grupo = new QButtonGroup(this);
  auto boton = [&](const char* nombre, const QString& texto, int g, int a) {
    auto* b = new QPushButton(texto, this);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setCheckable(true);
    // Otherwise Enter could press one of the buttons by default and choose a type nobody picked.
    b->setAutoDefault(false);
    grupo->addButton(b);
    connect(b, &QPushButton::clicked, this, [this, g, a] {
      Grupo = g;
      Asistente = a;
      accept();
    });
    l->addWidget(b);
    return b;
  };
  btnMontura = boton("btnMontura", _("Montura"), 1, -1);
  btnCristal = boton("btnCristal", _("Cristal"), 2, -1);
  btnLentilla = boton("btnLentilla", _("Lentilla"), 3, -1);
  btnAudifono = boton("btnAudifono", _("Audífono"), 4, -1);
  btnOtros = boton("btnOtros", _(" Otros...  "), 5, -1);
  btnGafas = boton("btnGafas", _("  Gafas   "), -1, 1);
  btnLentillas = boton("btnLentillas", _("Lentillas"), -1, 2);
  // Adding a catalogue product needs the level the settings ask; the assistants do not.
  const int nivel = dmData ? dmData->Config().CFG_PRODUCTOS_ALTA_NIV_ID().toInt() : 0;
  for (QPushButton* b : {btnMontura, btnCristal, btnLentilla, btnAudifono, btnOtros}) b->setEnabled(NivelSeguridad >= nivel);
}

bool TfrmVentas_TipoProducto::Seleccionar(QWidget* owner, int& grupo, int& asistente) {
  TfrmVentas_TipoProducto d(owner);
  // Acceptance alone is not enough: with both values still at -1 nothing was chosen, and the
  // result counts as a cancelled window.
  const bool ok = EjecutarModal(&d) == QDialog::Accepted && (d.Grupo != -1 || d.Asistente != -1);
  grupo = ok ? d.Grupo : -1;
  asistente = ok ? d.Asistente : -1;
  return ok;
}
