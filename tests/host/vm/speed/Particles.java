// A particle system with gravity, drag and walls: objects with double fields read and
// written through getters and setters, the arithmetic on locals in between.
public class Particles {
    static final class Particle {
        private double x, y, vx, vy;
        private final double mass;

        Particle(double x, double y, double vx, double vy, double mass) {
            this.x = x;
            this.y = y;
            this.vx = vx;
            this.vy = vy;
            this.mass = mass;
        }

        double getX() {
            return x;
        }

        double getY() {
            return y;
        }

        double getVx() {
            return vx;
        }

        double getVy() {
            return vy;
        }

        double getMass() {
            return mass;
        }

        void setPosition(double x, double y) {
            this.x = x;
            this.y = y;
        }

        void setVelocity(double vx, double vy) {
            this.vx = vx;
            this.vy = vy;
        }
    }

    public static void main(String[] args) {
        int steps = args.length > 0 ? Integer.parseInt(args[0]) : 300;
        Particle[] ps = new Particle[64];
        for (int i = 0; i < ps.length; i++) {
            ps[i] = new Particle(i % 8 * 10.0, i / 8 * 10.0, (i % 5) - 2.0, (i % 3) - 1.0, 1.0 + i % 4);
        }
        double dt = 0.01, gravity = -9.81, drag = 0.995, size = 80.0;
        int bounces = 0;
        for (int s = 0; s < steps; s++) {
            double cx = 0, cy = 0, total = 0;
            for (int i = 0; i < ps.length; i++) {
                Particle p = ps[i];
                double m = p.getMass();
                cx += p.getX() * m;
                cy += p.getY() * m;
                total += m;
            }
            cx /= total;
            cy /= total;
            for (int i = 0; i < ps.length; i++) {
                Particle p = ps[i];
                double x = p.getX(), y = p.getY();
                double vx = p.getVx(), vy = p.getVy();
                double dx = cx - x, dy = cy - y;
                double d2 = dx * dx + dy * dy + 1.0;
                double pull = 50.0 / (d2 * p.getMass());
                vx = (vx + dx * pull * dt) * drag;
                vy = (vy + (dy * pull + gravity) * dt) * drag;
                x += vx * dt;
                y += vy * dt;
                if (x < 0) {
                    x = -x;
                    vx = -vx;
                    bounces++;
                } else if (x > size) {
                    x = 2 * size - x;
                    vx = -vx;
                    bounces++;
                }
                if (y < 0) {
                    y = -y;
                    vy = -vy * 0.9;
                    bounces++;
                }
                p.setPosition(x, y);
                p.setVelocity(vx, vy);
            }
        }
        long sum = 0;
        for (int i = 0; i < ps.length; i++) sum += (long) (ps[i].getX() * 1000) + (long) (ps[i].getY() * 1000);
        System.out.println("steps " + steps + " bounces " + bounces + " positions " + sum);
    }
}
