/*
 * Builds the product cards of the separate product groups on top of TfrmProductos. Each
 * constructor sets the group number, then creates controls bound to PRD_ columns and adds them in
 * the order they are to appear. CamposNombre lists the columns that make up the product's name,
 * and ComposarNom passes the current values of those same columns to the group's naming routine,
 * so the two must change together. The lens cards also set the dioptre format after the dataset
 * opens, and the frame card shows or hides its lens colour by category.
 */
#include "products/Productos_T.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"

namespace {

// Gives a null list when the data module does not exist, instead of dereferencing it.
TClientDataSet* Lista(const char* nombre) { return dmData ? dmData->Lookup(QString::fromLatin1(nombre)) : nullptr; }

QStringList Campos(std::initializer_list<const char*> c) {
  QStringList l;
  for (const char* n : c) l << QString::fromLatin1(n);
  return l;
}

// A click on a side box leaves it, so the value is written before the other one is read.
void SaltarAlPulsar(QCheckBox* c) {
  // The signal `clicked` comes from a user's click or key press, not from setChecked, so loading a
  // record does not move the focus. The check box is also the connection's context, which ends the
  // connection when the box is destroyed.
  QObject::connect(c, &QCheckBox::clicked, c, [c] {
    // The next widget is looked up at the time of the click, so controls added or reordered after
    // this call are taken into account.
    if (QWidget* w = c->nextInFocusChain()) w->setFocus(Qt::TabFocusReason);
  });
}

}  // namespace

// --- frames ------------------------------------------------------------------------------------

TfrmProductos_T_Monturas::TfrmProductos_T_Monturas(QWidget* owner) : TfrmProductos(owner) {
  setObjectName(QStringLiteral("frmProductos_T_Monturas"));
  setWindowTitle(_("Monturas"));
  // The number identifies the card's group: 1 frames, 2 spectacle lenses, 3 contact lenses, 4
  // hearing aids, 5 other goods.
  GrupoProducto = 1;
  cmbMaterial = NuevoLookup("cmbMaterial", "PRD_MONT_MAT_ID", Lista("cdsProd_Monturas_Materiales"), "ID", "PMM_MATERIAL");
  AnadirCampo(_("Material"), cmbMaterial);
  txtColor = NuevoEdit("txtColor", "PRD_MONT_COLOR");
  AnadirCampo(_("Color"), txtColor);
  // The calibre is stored in the FRENTE column; a search for a column named after the control
  // finds nothing.
  txtCalibre = NuevoEdit("txtCalibre", "PRD_MONT_FRENTE");
  AnadirCampo(_("Calibre"), txtCalibre);
  txtPuente = NuevoEdit("txtPuente", "PRD_MONT_PUENTE");
  AnadirCampo(_("X"), txtPuente);
  txtVarilla = NuevoEdit("txtVarilla", "PRD_MONT_VARILLA");
  AnadirCampo(_("Varilla"), txtVarilla);
  cmbSexo = NuevoLookup("cmbSexo", "PRD_MONT_SEX_ID", Lista("cdsProd_Monturas_Sexo"), "ID", "PMS_SEXO");
  AnadirCampo(_("Tipo"), cmbSexo);
  txtColorLente = NuevoEdit("txtColorLente", "PRD_MONT_COLOR_LENTE");
  AnadirCampo(_("Color Lente"), txtColorLente);
  // AnadirCampo returns no label, so it is picked out of the layout: the editor just added is the
  // last item and its label the one before, index 12 of 14 items. This must stay directly after
  // adding txtColorLente, since another field in between would make it pick the wrong label.
  lblColorLente = qobject_cast<QLabel*>(CamposGrupo()->itemAt(CamposGrupo()->count() - 2)->widget());
  // Both start hidden, as no record is loaded yet; MostrarColorLente decides from then on.
  txtColorLente->hide();
  lblColorLente->hide();
}

void TfrmProductos_T_Monturas::RefrescarRelacionats() {
  // The base refresh runs first, and then the lens colour is matched to the record now shown.
  TfrmProductos::RefrescarRelacionats();
  MostrarColorLente();
}

void TfrmProductos_T_Monturas::MostrarColorLente() {
  // Active is tested first so that no field is read from a closed dataset. An empty category
  // converts to 0 and hides the field. Hiding does not clear a colour already stored.
  const bool ver = cdsDatos->Active() && Valor("PRD_PRS_ID").toLongLong() == 2;
  txtColorLente->setVisible(ver);
  lblColorLente->setVisible(ver);
}

QStringList TfrmProductos_T_Monturas::CamposNombre() const {
  // The six columns ComposarNom reads. Material, temple, type and lens colour are not part of a
  // frame's name, so they are absent from both.
  return Campos({"PRD_MODELO", "PRD_PRV_ID", "PRD_MAR_ID", "PRD_MONT_PUENTE", "PRD_MONT_FRENTE", "PRD_MONT_COLOR"});
}

QString TfrmProductos_T_Monturas::ComposarNom() const {
  // The arguments go by position and in another order than CamposNombre: supplier and brand come
  // before the model, and the bridge before the front.
  return Rutinas().ComposarNomMontura(Valor("PRD_PRV_ID"), Valor("PRD_MAR_ID"), Valor("PRD_MODELO"),
                                                        Valor("PRD_MONT_PUENTE"), Valor("PRD_MONT_FRENTE"),
                                                        Valor("PRD_MONT_COLOR"));
}

// --- spectacle lenses --------------------------------------------------------------------------

TfrmProductos_T_Lentes::TfrmProductos_T_Lentes(QWidget* owner) : TfrmProductos(owner) {
  setObjectName(QStringLiteral("frmProductos_T_Lentes"));
  setWindowTitle(_("Lentes"));
  GrupoProducto = 2;
  cmbMaterial = NuevoLookup("cmbMaterial", "PRD_CRIS_MAT_ID", Lista("cdsProd_Cristales_Materiales"), "ID", "PCM_MATERIAL");
  AnadirCampo(_("Material"), cmbMaterial);
  txtColor = NuevoEdit("txtColor", "PRD_CRIS_COLOR");
  AnadirCampo(_("Color"), txtColor);
  txtCilindro = NuevoEdit("txtCilindro", "PRD_CRIS_CILINDRO");
  AnadirCampo(_("Cilindro"), txtCilindro);
  txtEsfera = NuevoEdit("txtEsfera", "PRD_CRIS_ESFERA");
  AnadirCampo(_("Esfera"), txtEsfera);
  txtAdicion = NuevoEdit("txtAdicion", "PRD_CRIS_ADICION");
  AnadirCampo(_("Adición"), txtAdicion);
  txtDiametro = NuevoEdit("txtDiametro", "PRD_CRIS_DIAMETRO");
  AnadirCampo(_("Diámetro"), txtDiametro);
  txtAbbe = NuevoEdit("txtAbbe", "PRD_CRIS_ABBE");
  AnadirCampo(_("Abbe"), txtAbbe);
  txtIndice = NuevoEdit("txtIndice", "PRD_CRIS_INDICE");
  AnadirCampo(_("Índice"), txtIndice);
  txtEje = NuevoEdit("txtEje", "PRD_CRIS_EJE");
  AnadirCampo(_("Eje"), txtEje);
  txtDensidad = NuevoEdit("txtDensidad", "PRD_CRIS_DENSIDAD");
  AnadirCampo(_("Densidad"), txtDensidad);
  chkDerecho = NuevoCheck("chkDerecho", _("Derecho"), "PRD_DERECHO");
  // The caption is empty because the check box carries its own text.
  AnadirCampo(QString(), chkDerecho);
  chkIzquierdo = NuevoCheck("chkIzquierdo", _("Izquierdo"), "PRD_IZQUIERDO");
  AnadirCampo(QString(), chkIzquierdo);
  // Applies to the fields that take decimals; colour, diameter and axis are left as typed. On the
  // contact lens card the diameter is included.
  for (TWzEditAvancat* e : {txtCilindro, txtEsfera, txtAdicion, txtAbbe, txtIndice, txtDensidad})
    e->SetCanviarPuntsPerComes(true);
  // Both boxes feed the name, so each click must be written out before the name is made again.
  SaltarAlPulsar(chkDerecho);
  SaltarAlPulsar(chkIzquierdo);
}

void TfrmProductos_T_Lentes::cdsDatosAfterOpen() {
  TfrmProductos::cdsDatosAfterOpen();
  // Sphere, cylinder and addition are the powers in dioptres. It runs after the base handler, once
  // the dataset is open; another power column would have to be added here too.
  for (const char* c : {"PRD_CRIS_CILINDRO", "PRD_CRIS_ESFERA", "PRD_CRIS_ADICION"}) FormatoDioptrias(c);
}

QStringList TfrmProductos_T_Lentes::CamposNombre() const {
  // Both sides and the full prescription are part of the name, so the same model gives a different
  // name for each combination. The brand is not included, unlike for frames and hearing aids.
  return Campos({"PRD_MODELO", "PRD_PRV_ID", "PRD_DERECHO", "PRD_IZQUIERDO", "PRD_CRIS_DIAMETRO", "PRD_CRIS_EJE",
                 "PRD_CRIS_CILINDRO", "PRD_CRIS_ESFERA", "PRD_CRIS_ADICION"});
}

QString TfrmProductos_T_Lentes::ComposarNom() const {
  // Nine values by position, supplier before model; from PRD_DERECHO on, the order is that of
  // CamposNombre.
  return Rutinas().ComposarNomLent(Valor("PRD_PRV_ID"), Valor("PRD_MODELO"), Valor("PRD_DERECHO"),
                                   Valor("PRD_IZQUIERDO"), Valor("PRD_CRIS_DIAMETRO"), Valor("PRD_CRIS_EJE"),
                                   Valor("PRD_CRIS_CILINDRO"), Valor("PRD_CRIS_ESFERA"), Valor("PRD_CRIS_ADICION"));
}

// --- contact lenses ----------------------------------------------------------------------------

TfrmProductos_T_Lentillas::TfrmProductos_T_Lentillas(QWidget* owner) : TfrmProductos(owner) {
  setObjectName(QStringLiteral("frmProductos_T_Lentillas"));
  setWindowTitle(_("Lentillas"));
  // These fields use PRD_LENT_ columns, while the two side boxes share PRD_DERECHO and
  // PRD_IZQUIERDO with the other cards that have sides.
  GrupoProducto = 3;
  txtColor = NuevoEdit("txtColor", "PRD_LENT_COLOR");
  AnadirCampo(_("Color"), txtColor);
  txtDiametro = NuevoEdit("txtDiametro", "PRD_LENT_DIAMETRO");
  AnadirCampo(_("Diámetro"), txtDiametro);
  txtEspesorCentral = NuevoEdit("txtEspesorCentral", "PRD_LENT_ESPESOR_CENTRAL");
  AnadirCampo(_("Espesor Central"), txtEspesorCentral);
  txtHidratacion = NuevoEdit("txtHidratacion", "PRD_LENT_HIDRATACION");
  AnadirCampo(_("Hidratación"), txtHidratacion);
  chkDerecho = NuevoCheck("chkDerecho", _("Derecho"), "PRD_DERECHO");
  AnadirCampo(QString(), chkDerecho);
  chkIzquierdo = NuevoCheck("chkIzquierdo", _("Izquierdo"), "PRD_IZQUIERDO");
  AnadirCampo(QString(), chkIzquierdo);
  txtEje = NuevoEdit("txtEje", "PRD_LENT_EJE");
  AnadirCampo(_("Eje"), txtEje);
  txtCilindro = NuevoEdit("txtCilindro", "PRD_LENT_CILINDRO");
  AnadirCampo(_("Cilindro"), txtCilindro);
  txtEsfera = NuevoEdit("txtEsfera", "PRD_LENT_ESFERA");
  AnadirCampo(_("Esfera"), txtEsfera);
  txtAdicion = NuevoEdit("txtAdicion", "PRD_LENT_ADICION");
  AnadirCampo(_("Adición"), txtAdicion);
  txtZonaOptica = NuevoEdit("txtZonaOptica", "PRD_LENT_ZONA_OPTICA");
  AnadirCampo(_("Zona Óptica"), txtZonaOptica);
  // Stored as the base curve but captioned as a radius; it is one of the values in the name.
  txtCurvaBase = NuevoEdit("txtCurvaBase", "PRD_LENT_CURVA_BASE");
  AnadirCampo(_("Radio Base"), txtCurvaBase);
  // The column name is spelled with an extra H, unlike the control; it has to stay exactly as the
  // binding uses it.
  chkDesechable = NuevoCheck("chkDesechable", _("Desechable"), "PRD_LENT_DESHECHABLE");
  AnadirCampo(QString(), chkDesechable);
  txtReposicionCantidad = NuevoEdit("txtReposicionCantidad", "PRD_LENT_REPOSICION_CANTIDAD");
  AnadirCampo(_("Reposición"), txtReposicionCantidad);
  // The replacement period is kept in two columns, a quantity and an interval chosen from a list.
  // This list has INT_ID as its key, not ID as the material lists do.
  cmbReposicionIntervalo =
      NuevoLookup("cmbReposicionIntervalo", "PRD_LENT_REPOSICION_INTERVALO", Lista("cdsIntervalos"), "INT_ID", "INT_INTERVALO");
  AnadirCampo(_("Intervalo"), cmbReposicionIntervalo);
  txtUnidades = NuevoEdit("txtUnidades", "PRD_LENT_UNIDADES");
  AnadirCampo(_("Unidades"), txtUnidades);
  // Includes the diameter, central thickness, optic zone and base curve besides the powers.
  // Hydration, axis, replacement quantity and units are left out.
  for (TWzEditAvancat* e : {txtDiametro, txtEspesorCentral, txtCilindro, txtEsfera, txtAdicion, txtZonaOptica, txtCurvaBase})
    e->SetCanviarPuntsPerComes(true);
  SaltarAlPulsar(chkDerecho);
  SaltarAlPulsar(chkIzquierdo);
}

void TfrmProductos_T_Lentillas::cdsDatosAfterOpen() {
  TfrmProductos::cdsDatosAfterOpen();
  // The same three powers as on the spectacle lens card, under this group's own columns.
  for (const char* c : {"PRD_LENT_CILINDRO", "PRD_LENT_ESFERA", "PRD_LENT_ADICION"}) FormatoDioptrias(c);
}

QStringList TfrmProductos_T_Lentillas::CamposNombre() const {
  // Base curve and diameter identify a contact lens together with its powers. Colour, hydration
  // and the replacement data do not enter the name.
  return Campos({"PRD_MODELO", "PRD_PRV_ID", "PRD_DERECHO", "PRD_IZQUIERDO", "PRD_LENT_CURVA_BASE", "PRD_LENT_DIAMETRO",
                 "PRD_LENT_EJE", "PRD_LENT_CILINDRO", "PRD_LENT_ESFERA", "PRD_LENT_ADICION"});
}

QString TfrmProductos_T_Lentillas::ComposarNom() const {
  // Ten values by position; the base curve comes before the diameter, a place that spectacle
  // lenses do not have.
  return Rutinas().ComposarNomLentilla(Valor("PRD_PRV_ID"), Valor("PRD_MODELO"), Valor("PRD_DERECHO"),
                                       Valor("PRD_IZQUIERDO"), Valor("PRD_LENT_CURVA_BASE"), Valor("PRD_LENT_DIAMETRO"),
                                       Valor("PRD_LENT_EJE"), Valor("PRD_LENT_CILINDRO"), Valor("PRD_LENT_ESFERA"),
                                       Valor("PRD_LENT_ADICION"));
}

// --- hearing aids ------------------------------------------------------------------------------

TfrmProductos_T_Audifonos::TfrmProductos_T_Audifonos(QWidget* owner) : TfrmProductos(owner) {
  setObjectName(QStringLiteral("frmProductos_T_Audifonos"));
  setWindowTitle(_("Audífonos"));
  GrupoProducto = 4;
  txtGananciaMaxima = NuevoEdit("txtGananciaMaxima", "PRD_AUDI_GAN_MAXIMA");
  AnadirCampo(_("Ganancia Máxima"), txtGananciaMaxima);
  txtPotenciaMaxima = NuevoEdit("txtPotenciaMaxima", "PRD_AUDI_POT_MAXIMA");
  AnadirCampo(_("Potencia Máxima"), txtPotenciaMaxima);
  txtTipoPila = NuevoEdit("txtTipoPila", "PRD_AUDI_TIPO_PILA");
  AnadirCampo(_("Tipo Pila"), txtTipoPila);
  chkDerecho = NuevoCheck("chkDerecho", _("Derecho"), "PRD_DERECHO");
  AnadirCampo(QString(), chkDerecho);
  chkIzquierdo = NuevoCheck("chkIzquierdo", _("Izquierdo"), "PRD_IZQUIERDO");
  AnadirCampo(QString(), chkIzquierdo);
  SaltarAlPulsar(chkDerecho);
  SaltarAlPulsar(chkIzquierdo);
}

QStringList TfrmProductos_T_Audifonos::CamposNombre() const {
  // Maximum gain and power are in the name, the battery type is not. Brand counts here, as for
  // frames.
  return Campos({"PRD_MODELO", "PRD_PRV_ID", "PRD_MAR_ID", "PRD_DERECHO", "PRD_IZQUIERDO", "PRD_AUDI_GAN_MAXIMA",
                 "PRD_AUDI_POT_MAXIMA"});
}

QString TfrmProductos_T_Audifonos::ComposarNom() const {
  // Supplier, brand and model open the list as for frames, followed by the sides and the two
  // maximum values.
  return Rutinas().ComposarNomAudifon(Valor("PRD_PRV_ID"), Valor("PRD_MAR_ID"), Valor("PRD_MODELO"),
                                      Valor("PRD_DERECHO"), Valor("PRD_IZQUIERDO"), Valor("PRD_AUDI_GAN_MAXIMA"),
                                      Valor("PRD_AUDI_POT_MAXIMA"));
}

// --- other goods -------------------------------------------------------------------------------

TfrmProductos_T_Otros::TfrmProductos_T_Otros(QWidget* owner) : TfrmProductos(owner) {
  setObjectName(QStringLiteral("frmProductos_T_Otros"));
  setWindowTitle(_("Productos"));
  // This group adds no fields and overrides neither CamposNombre nor ComposarNom, so the base
  // card's behaviour applies unchanged.
  GrupoProducto = 5;
}
