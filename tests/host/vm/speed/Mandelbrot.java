// A fractal drawn into a palette image: the inner loop is double arithmetic on local
// variables with compares, no calls and no allocation.
public class Mandelbrot {
    public static void main(String[] args) {
        int size = args.length > 0 ? Integer.parseInt(args[0]) : 80;
        int maxIterations = 200;
        int[] image = new int[size * size];
        double scale = 3.0 / size;
        long total = 0;
        for (int py = 0; py < size; py++) {
            double ci = py * scale - 1.5;
            for (int px = 0; px < size; px++) {
                double cr = px * scale - 2.25;
                double zr = 0, zi = 0, zr2 = 0, zi2 = 0;
                int n = 0;
                while (n < maxIterations && zr2 + zi2 <= 4.0) {
                    zi = 2.0 * zr * zi + ci;
                    zr = zr2 - zi2 + cr;
                    zr2 = zr * zr;
                    zi2 = zi * zi;
                    n++;
                }
                image[py * size + px] = n == maxIterations ? 0 : 1 + n % 15;
                total += n;
            }
        }
        int hash = 0;
        for (int i = 0; i < image.length; i++) hash = hash * 17 + image[i];
        System.out.println("size " + size + " iterations " + total + " image " + hash);
    }
}
