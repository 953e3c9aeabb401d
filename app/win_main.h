#pragma once
int win_main();
