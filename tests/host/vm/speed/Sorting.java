// Sorting as applications do it: a quicksort of ints, a merge sort of records through a
// comparator interface, and an insertion sort of strings.
public class Sorting {
    interface Comparator {
        int compare(Object a, Object b);
    }

    static final class Record {
        final int score;
        final String name;

        Record(int score, String name) {
            this.score = score;
            this.name = name;
        }
    }

    static final Comparator BY_SCORE = new Comparator() {
        public int compare(Object a, Object b) {
            Record x = (Record) a, y = (Record) b;
            if (x.score != y.score) return x.score < y.score ? -1 : 1;
            return x.name.compareTo(y.name);
        }
    };

    static int seed = 42;

    static int random() {
        seed = seed * 1664525 + 1013904223;
        return seed >>> 1;
    }

    static void quickSort(int[] a, int lo, int hi) {
        while (lo < hi) {
            int pivot = a[(lo + hi) >>> 1], i = lo, j = hi;
            while (i <= j) {
                while (a[i] < pivot) i++;
                while (a[j] > pivot) j--;
                if (i <= j) {
                    int t = a[i];
                    a[i] = a[j];
                    a[j] = t;
                    i++;
                    j--;
                }
            }
            if (j - lo < hi - i) {
                quickSort(a, lo, j);
                lo = i;
            } else {
                quickSort(a, i, hi);
                hi = j;
            }
        }
    }

    static void mergeSort(Object[] a, Object[] tmp, int lo, int hi, Comparator c) {
        if (hi - lo < 2) return;
        int mid = (lo + hi) >>> 1;
        mergeSort(a, tmp, lo, mid, c);
        mergeSort(a, tmp, mid, hi, c);
        int i = lo, j = mid, k = lo;
        while (i < mid && j < hi) tmp[k++] = c.compare(a[i], a[j]) <= 0 ? a[i++] : a[j++];
        while (i < mid) tmp[k++] = a[i++];
        while (j < hi) tmp[k++] = a[j++];
        System.arraycopy(tmp, lo, a, lo, hi - lo);
    }

    static void insertionSort(String[] a) {
        for (int i = 1; i < a.length; i++) {
            String v = a[i];
            int j = i - 1;
            while (j >= 0 && a[j].compareTo(v) > 0) {
                a[j + 1] = a[j];
                j--;
            }
            a[j + 1] = v;
        }
    }

    public static void main(String[] args) {
        int rounds = args.length > 0 ? Integer.parseInt(args[0]) : 3;
        long check = 0;
        for (int r = 0; r < rounds; r++) {
            int[] ints = new int[8000];
            for (int i = 0; i < ints.length; i++) ints[i] = random() % 100000;
            quickSort(ints, 0, ints.length - 1);
            for (int i = 1; i < ints.length; i++) {
                if (ints[i - 1] > ints[i]) throw new RuntimeException("ints out of order at " + i);
            }
            check += ints[ints.length / 2];
            Record[] records = new Record[1000];
            for (int i = 0; i < records.length; i++) records[i] = new Record(random() % 500, "n" + random() % 1000);
            mergeSort(records, new Object[records.length], 0, records.length, BY_SCORE);
            check += records[0].score + records[records.length - 1].score + records[567].name.hashCode();
            String[] names = new String[400];
            for (int i = 0; i < names.length; i++) names[i] = "item" + (random() % 10000);
            insertionSort(names);
            check += names[0].hashCode() + names[names.length - 1].hashCode();
        }
        System.out.println("rounds " + rounds + " check " + check);
    }
}
