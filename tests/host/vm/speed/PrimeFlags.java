// A sieve as it is often written: a boolean[] of flags for 1..n indexed as flags[k - 1],
// all set first and cleared for multiples, the primes counted at the end.
public class PrimeFlags {
    static int countPrimes(boolean[] flags) {
        int n = flags.length;
        for (int i = 0; i < n; i++) flags[i] = true;
        flags[0] = false;
        for (int i = 2; i * i <= n; i++) {
            if (flags[i - 1]) {
                for (int k = i * i; k <= n; k += i) flags[k - 1] = false;
            }
        }
        int count = 0;
        for (int i = 0; i < n; i++) {
            if (flags[i]) count++;
        }
        return count;
    }

    public static void main(String[] args) {
        int rounds = args.length > 0 ? Integer.parseInt(args[0]) : 10;
        boolean[] flags = new boolean[100000];
        int count = 0;
        for (int r = 0; r < rounds; r++) count = countPrimes(flags);
        System.out.println("primes up to " + flags.length + ": " + count);
    }
}
