// A recursive-descent parser: expressions generated as text, scanned into tokens,
// parsed into a tree of small node objects and evaluated with variables.
public class ExprParser {
    abstract static class Node {
        abstract int eval(int[] vars);
    }

    static final class Num extends Node {
        final int value;

        Num(int value) {
            this.value = value;
        }

        int eval(int[] vars) {
            return value;
        }
    }

    static final class Var extends Node {
        final int index;

        Var(int index) {
            this.index = index;
        }

        int eval(int[] vars) {
            return vars[index];
        }
    }

    static final class Binary extends Node {
        final char op;
        final Node left, right;

        Binary(char op, Node left, Node right) {
            this.op = op;
            this.left = left;
            this.right = right;
        }

        int eval(int[] vars) {
            int a = left.eval(vars), b = right.eval(vars);
            switch (op) {
                case '+':
                    return a + b;
                case '-':
                    return a - b;
                case '*':
                    return a * b;
                case '/':
                    return b == 0 ? 0 : a / b;
                default:
                    return a % (b == 0 ? 1 : b);
            }
        }
    }

    private final String text;
    private int at;

    ExprParser(String text) {
        this.text = text;
    }

    private char peek() {
        while (at < text.length() && text.charAt(at) == ' ') at++;
        return at < text.length() ? text.charAt(at) : '\0';
    }

    Node expression() {
        Node n = term();
        for (char c = peek(); c == '+' || c == '-'; c = peek()) {
            at++;
            n = new Binary(c, n, term());
        }
        return n;
    }

    Node term() {
        Node n = factor();
        for (char c = peek(); c == '*' || c == '/' || c == '%'; c = peek()) {
            at++;
            n = new Binary(c, n, factor());
        }
        return n;
    }

    Node factor() {
        char c = peek();
        if (c == '(') {
            at++;
            Node n = expression();
            if (peek() != ')') throw new RuntimeException("expected ) at " + at);
            at++;
            return n;
        }
        if (c >= 'a' && c <= 'z') {
            at++;
            return new Var(c - 'a');
        }
        int value = 0;
        if (c < '0' || c > '9') throw new RuntimeException("unexpected " + c + " at " + at);
        while (at < text.length() && text.charAt(at) >= '0' && text.charAt(at) <= '9') {
            value = value * 10 + (text.charAt(at) - '0');
            at++;
        }
        return new Num(value);
    }

    static int seed = 7;

    static int random(int n) {
        seed = seed * 69069 + 1;
        return (seed >>> 8) % n;
    }

    static void generate(StringBuffer b, int depth) {
        if (depth == 0 || random(4) == 0) {
            if (random(2) == 0)
                b.append((char) ('a' + random(6)));
            else
                b.append(random(1000));
            return;
        }
        boolean paren = random(3) == 0;
        if (paren) b.append('(');
        generate(b, depth - 1);
        b.append(' ').append("+-*/%".charAt(random(5))).append(' ');
        generate(b, depth - 1);
        if (paren) b.append(')');
    }

    public static void main(String[] args) {
        int count = args.length > 0 ? Integer.parseInt(args[0]) : 300;
        int[] vars = {3, 14, 15, 92, 65, 35};
        long sum = 0;
        int chars = 0;
        for (int i = 0; i < count; i++) {
            StringBuffer b = new StringBuffer();
            generate(b, 6);
            String text = b.toString();
            chars += text.length();
            Node tree = new ExprParser(text).expression();
            for (int v = 0; v < 4; v++) {
                vars[v % vars.length] += v;
                sum += tree.eval(vars);
            }
        }
        System.out.println("expressions " + count + " chars " + chars + " sum " + sum);
    }
}
