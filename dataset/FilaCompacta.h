#pragma once
// The values of one stored row in one allocation: per column a one-byte tag and an 8-byte slot
// (integers, doubles, money, dates and times in the slot itself), texts after the slots
// (Latin-1 when every character fits, else UTF-16) or shared with equal texts down the column;
// any other value boxed. A QVariant is made only when a value is asked for, and it is the value
// stored (same type, same null).
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

// A text that several rows hold. Rows belong to the thread that reads them: a plain count.
struct TTextoComun {
  explicit TTextoComun(const QString& t) : texto(t) {}
  QString texto;
  int usos = 1;
  static void Soltar(TTextoComun* t) {
    if (t && --t->usos == 0) delete t;
  }
};

class TFilaCompacta {
 public:
  TFilaCompacta() = default;
  // comunes[i], when given and set, is the shared text that column i holds (values[i] is then
  // ignored). A text of `previa` is shared again where the value still holds its very string.
  TFilaCompacta(const QVariant* values, size_t n, TTextoComun* const* comunes = nullptr,
                const TFilaCompacta* previa = nullptr);
  explicit TFilaCompacta(const std::vector<QVariant>& values, const TFilaCompacta* previa = nullptr)
      : TFilaCompacta(values.data(), values.size(), nullptr, previa) {}
  TFilaCompacta(const TFilaCompacta&) = delete;
  TFilaCompacta& operator=(const TFilaCompacta&) = delete;
  TFilaCompacta(TFilaCompacta&& o) noexcept : d_(o.d_) { o.d_ = nullptr; }
  TFilaCompacta& operator=(TFilaCompacta&& o) noexcept;
  ~TFilaCompacta() { Liberar(); }

  size_t size() const;
  // The value of column i; a column beyond the row's is null.
  QVariant operator[](size_t i) const;
  bool IsNull(size_t i) const;
  // The shared text column i holds, or nullptr.
  const TTextoComun* Comun(size_t i) const;
  std::vector<QVariant> Values() const;

 private:
  void Liberar();
  uint8_t* d_ = nullptr;
};
