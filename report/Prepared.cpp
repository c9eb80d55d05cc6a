/*
 * Finds items on one page of a prepared report, by template object or as texts in reading order; a
 * page number out of range gives an empty list.
 */
#include "report/Prepared.h"

#include <algorithm>

std::vector<const TfrxElemento*> TfrxPreparedReport::Elementos(int pagina, const QString& objeto) const {
  // The pointers lead into `paginas`, so they hold only while the report and its pages stay
  // unchanged.
  std::vector<const TfrxElemento*> r;
  if (pagina < 0 || pagina >= NumPaginas()) return r;
  for (const auto& e : paginas[pagina].elementos)
    if (e.objeto.compare(objeto, Qt::CaseInsensitive) == 0) r.push_back(&e);
  return r;
}

QStringList TfrxPreparedReport::Textos(int pagina) const {
  QStringList r;
  if (pagina < 0 || pagina >= NumPaginas()) return r;
  std::vector<const TfrxElemento*> v;
  for (const auto& e : paginas[pagina].elementos)
    if (e.tipo == TfrxTipoElemento::Texto) v.push_back(&e);
  std::stable_sort(v.begin(), v.end(), [](auto* a, auto* b) {
    if (qAbs(a->rect.top() - b->rect.top()) > 0.01) return a->rect.top() < b->rect.top();
    return a->rect.left() < b->rect.left();
  });
  for (auto* e : v) r << e->texto;
  return r;
}
