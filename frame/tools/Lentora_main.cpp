#include <QApplication>

#include "frame/Programa.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return EjecutarPrograma(app);
}
