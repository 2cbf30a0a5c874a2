// The monitor program.
#include "front/startup.h"
#include "front/ui/main_window_face.h"

int main(int argc, char** argv) {
    nv::SetWindowFace(nv::ui::MainWindowFace());
    return nv::RunNorvan(argc, argv);
}
