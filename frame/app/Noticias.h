#pragma once
// The publisher's news page, read from "<server>noticias/index.htm". It is shown as rich text
// only: no script runs, and a link leaves the program only after the user agrees.
#include <QPointer>
#include <QUrl>

#include "frame/forms/Ficha.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;

class TfrmNoticias : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmNoticias(QWidget* owner);
  // Starts reading the page of SERVIDOR ("https://host/"); the page shows the answer or why
  // there is none.
  void Navegar(const QUrl& servidor);

  QTextBrowser* Navegador;
  int EsperaMs = 15000;  // without a byte for this long, the page says so

 private:
  void Recibido(QNetworkReply* r);
  void EnlacePulsado(const QUrl& url);
  QNetworkAccessManager* red_;
  QPointer<QNetworkReply> pendiente_;
  QUrl pagina_;
};

// The server of [Noticias] "Servidor"; empty when none is set or it is not an http(s) address.
QUrl ServidorNoticias();
// Registers "Ver Noticias" when a server is set (after the settings file is known).
void RegistrarNoticias();
