#!/usr/bin/env python3
"""Prints the initial Blowfish P-array: the first 576 fractional bits of pi
in 32-bit words, computed with Machin's formula in integer arithmetic.
Its output is the table in framework/BlowfishPi.h."""

WORDS = 18
GUARD_BITS = 64  # absorbs the truncation error of the series


def arctan_inverse(x, one):
    """arctan(1/x) scaled by `one`."""
    total = term = one // x
    x_squared = x * x
    n, sign = 1, -1
    while term:
        term //= x_squared
        total += sign * (term // (2 * n + 1))
        sign, n = -sign, n + 1
    return total


def main():
    bits = WORDS * 32
    one = 1 << (bits + GUARD_BITS)
    pi = 16 * arctan_inverse(5, one) - 4 * arctan_inverse(239, one)
    fraction = (pi - 3 * one) >> GUARD_BITS
    words = [(fraction >> (32 * (WORDS - 1 - i))) & 0xFFFFFFFF for i in range(WORDS)]
    assert words[0] == 0x243F6A88
    for i in range(0, WORDS, 4):
        print("    " + " ".join("0x%08X," % w for w in words[i:i + 4]))


if __name__ == "__main__":
    main()
