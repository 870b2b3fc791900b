// The 40 sprites the game loads at start-up, by sprite number.
#include "assets/sprite_files.h"

namespace skylance {

// Every size is 32 + P + P/8: the header, the pixels and one byte for every
// 8 pixels.
const catalogue_entry sprite_catalogue[40] = {
    {"play0.spr", 626, 528},      // 0  the player's craft
    {"play1.spr", 608, 512},      // 1  enemy kinds 1 to 9
    {"play2.spr", 824, 704},      // 2
    {"play3.spr", 572, 480},      // 3
    {"play4.spr", 572, 480},      // 4
    {"play5.spr", 842, 720},      // 5
    {"play6.spr", 608, 512},      // 6
    {"play7.spr", 464, 384},      // 7
    {"play8.spr", 1472, 1280},    // 8
    {"play9.spr", 1472, 1280},    // 9
    {"bullet00.spr", 284, 224},   // 10 the player's shot, weapon level 2
    {"bullet1.spr", 122, 80},     // 11 enemy shots
    {"bullet2.spr", 176, 128},    // 12
    {"bullet3.spr", 248, 192},    // 13
    {"bullet4.spr", 104, 64},     // 14
    {"bullet5.spr", 410, 336},    // 15
    {"bullet6.spr", 482, 400},    // 16 loaded, never drawn
    {"boom1.spr", 914, 784},      // 17 explosion frames
    {"boom2.spr", 914, 784},      // 18
    {"boom3.spr", 914, 784},      // 19
    {"boom4.spr", 914, 784},      // 20
    {"score1.spr", 536, 448},     // 21 head-up display picture
    {"score2.spr", 104, 64},      // 22 one energy cell
    {"back1.spr", 4352, 3840},    // 23 background strips, 320 wide
    {"back2.spr", 7232, 6400},    // 24
    {"back3.spr", 14432, 12800},  // 25
    {"cap1.spr", 122, 80},        // 26 energy capsule
    {"cap2.spr", 122, 80},        // 27 weapon capsule
    {"bullet01.spr", 104, 64},    // 28 the player's shot, weapon level 1
    {"bullet02.spr", 104, 64},    // 29 weapon level 3
    {"bullet03.spr", 302, 240},   // 30 weapon level 4
    {"king.spr", 3200, 2816},     // 31 the boss
    {"king_b1.spr", 158, 112},    // 32 the boss's common shot
    {"king_b2.spr", 824, 704},    // 33 the boss's rare shot
    {"k_boom.spr", 194, 144},     // 34 loaded, never drawn
    {"k_boom1.spr", 3074, 2704},  // 35 the boss's destruction
    {"k_boom2.spr", 3074, 2704},  // 36
    {"k_boom3.spr", 3074, 2704},  // 37
    {"k_boom4.spr", 2840, 2496},  // 38
    {"bonus.spr", 248, 192},      // 39 spare-life marker
};

}  // namespace skylance
