#include "app/app_main.h"

#ifdef KTM20_HAVE_ASSET_VOLUME
#include "asset_builtin.h"
#endif

int main(int argc, char **argv) {
#ifdef KTM20_HAVE_ASSET_VOLUME
    // The pictures and the font travel inside the program; start-up mounts them as drive "0:".
    asset_volume_use_builtin();
#endif
    return app_main(argc, argv);
}
