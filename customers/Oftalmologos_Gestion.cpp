/*
 * Lists ophthalmologists and collaborators from the data module's cached dataset. The constructor
 * names the card to open and fills a two-row lookup; FormCreate then clones the cache, chooses the
 * columns and lets the base class finish the window. After a card is saved, the cache is refreshed
 * first and the base class told second.
 */
#include "customers/Oftalmologos_Gestion.h"

#include "customers/Oftalmologos.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Grid.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
// Null while there is no data module, so callers test both the pointer and Active() before using
// it.
TClientDataSet* Cache() { return dmData ? dmData->Lookup(S("cdsOftalmologos")) : nullptr; }
}  // namespace

TfrmOftalmologos_Gestion::TfrmOftalmologos_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Gestión de Oftalmólogos y Colaboradores"));
  ClaseFicha = TfrmFicha::Apertura<TfrmOftalmologo>();
  CampoDescripcion = S("OFT_NOMBRE");
  TablaHistorico = 7;
  cdsTipos_ = new TClientDataSet(this);
  cdsTipos_->AddField(S("ID"), TFieldType::ftInteger);
  cdsTipos_->AddField(S("TIPO"), TFieldType::ftString, 20);
  cdsTipos_->CreateDataSet();
  for (const auto& [id, tipo] : {std::pair{1, _("Oftalmólogo")}, std::pair{0, _("Colaborador")}}) {
    cdsTipos_->Append();
    cdsTipos_->FieldByName(S("ID"))->SetAsInteger(id);
    cdsTipos_->FieldByName(S("TIPO"))->SetAsString(tipo);
    cdsTipos_->Post();
  }
}

TfrmOftalmologos_Gestion::~TfrmOftalmologos_Gestion() = default;

void TfrmOftalmologos_Gestion::FormCreate() {
  if (TClientDataSet* cache = Cache(); cache && cache->Active()) {
    // A cursor of its own over the shared list: saving a card refreshes both at once.
    cdsDatos->CloneCursor(cache, true);
    cdsDatos->SetUpdateTableName(S("AX_OFTALMOLOGOS"));
    const std::pair<const char*, QString> columnas[] = {
        {"OFT_ID", _("Código")}, {"OFT_NOMBRE", _("Nombre")}, {"OFT_POBLACION", _("Población")},
        {"OFT_OFTALMOLOGO", _("Oftalmólogo/Colaborador")}};
    // Everything is hidden first, so a field added to the cached list stays out of the grid until
    // it is named above.
    for (int i = 0; i < cdsDatos->FieldCount(); ++i) cdsDatos->Fields(i)->SetVisible(false);
    for (const auto& [campo, etiqueta] : columnas)
      if (TField* f = cdsDatos->FindField(S(campo))) {
        f->SetVisible(true);
        f->SetDisplayLabel(etiqueta);
      }
  }
  // Added before the base FormCreate runs and applied at the end.
  FiltrosExtra << S("OFT_OCULTO = 0");
  TfrmGestion::FormCreate();
  gridResultats->SetLookup(S("OFT_OFTALMOLOGO"), cdsTipos_, S("ID"), S("TIPO"));
  AplicarFiltros();
}

// A failed refresh is shown and the base class still gets the key; `reloj` is destroyed before the
// handler opens its box.
void TfrmOftalmologos_Gestion::FichaGuardada(const QVariant& id) {
  if (TClientDataSet* cache = Cache(); cache && cache->Active()) {
    try {
      TRelojEspera reloj;
      cache->Refresh();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  TfrmGestion::FichaGuardada(id);
}
