#pragma once

// Holds a wrong answer's correct sum on the screen: returns at the first clock reading four whole
// seconds or more after the pause began. It reads no input and writes nothing.
void pauseFourSeconds();
